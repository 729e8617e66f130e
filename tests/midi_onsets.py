"""Prints the notes of MIDI files as another program reads them: run with
Debian's Python, which has mido (python3-mido).

    /usr/bin/python3 tests/midi_onsets.py FILE...

prints a JSON list, one entry a file: its ticks per quarter, its format, and
every note-on with a velocity above 0 as [tick from the start, key, channel
from 1, track from 1], in file order within each track.
"""

import json
import sys

import mido


def notes_of(path):
    song = mido.MidiFile(path)
    notes = []
    for number, track in enumerate(song.tracks, start=1):
        tick = 0
        for message in track:
            tick += message.time
            if message.type == "note_on" and message.velocity > 0:
                notes.append([tick, message.note, message.channel + 1, number])
    return {"division": song.ticks_per_beat, "format": song.type, "notes": notes}


if __name__ == "__main__":
    print(json.dumps([notes_of(path) for path in sys.argv[1:]]))
