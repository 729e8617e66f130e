"""Prints the notes of MIDI files as another program reads them: run with
Debian's Python, which has mido (python3-mido).

    /usr/bin/python3 tests/midi_onsets.py FILE...

prints a JSON list, one entry a file: its ticks per quarter, its format, its
tempo changes as [tick, microseconds a quarter], every note-on with a
velocity above 0 as [tick from the start, key, channel from 1, track from
1], in file order within each track, and the seconds of each as mido plays
the file.
"""

import json
import sys

import mido


def notes_of(path):
    song = mido.MidiFile(path)
    notes, tempos = [], []
    for number, track in enumerate(song.tracks, start=1):
        tick = 0
        for message in track:
            tick += message.time
            if message.type == "note_on" and message.velocity > 0:
                notes.append([tick, message.note, message.channel + 1, number])
            if message.type == "set_tempo":
                tempos.append([tick, message.tempo])
    # The seconds of each note, from mido's own playing of the merged tracks.
    seconds, now = {}, 0.0
    for message in song:
        now += message.time
        if message.type == "note_on" and message.velocity > 0:
            seconds.setdefault((message.note, message.channel + 1), []).append(now)
    times = []
    used = {}
    for tick, key, channel, _ in sorted(notes, key=lambda n: n[0]):
        i = used.get((key, channel), 0)
        used[(key, channel)] = i + 1
        times.append([tick, key, channel, seconds[(key, channel)][i]])
    return {"division": song.ticks_per_beat, "format": song.type, "notes": notes,
            "tempos": sorted(tempos, key=lambda t: t[0]), "times": times}


if __name__ == "__main__":
    print(json.dumps([notes_of(path) for path in sys.argv[1:]]))
