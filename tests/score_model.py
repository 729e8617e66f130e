"""A plain model of vok_compiler, written for the tests from the tool's
documented behaviour: given the bytes of a source file and its name, what the
tool must print on standard error, its exit status, and the lines of the roll
file it leaves. It steps transpositions one semitone at a time and looks notes
up by name, the slow and obvious way, so that it can be compared with the
real tool on many generated scores.
"""

NOTES = ["G-1", "G#1", "A-1", "A#1", "B-1", "C-2", "C#2", "D-2", "D#2", "E-2",
         "F-2", "F#2", "G-2", "G#2", "A-2", "A#2", "B-2", "C-3", "C#3", "D-3",
         "D#3", "E-3", "F-3", "F#3", "G-3", "G#3", "A-3", "A#3", "B-3", "C-4"]
SEMITONES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]
HIT_CR = b"Hit CR to exit\n"


def lines_of(data):
    """The lines the reader yields: chunks of at most 998 bytes or up to a LF,
    each cut at its first tab, CR, LF or NUL and kept to 127 bytes."""
    at = 0
    while at < len(data):
        end = data.find(b"\n", at, at + 998)
        end = at + 998 if end < 0 else end + 1
        end = min(end, len(data))
        chunk = data[at:end]
        at = end
        for stop in b"\t\r\n\0":
            cut = chunk.find(bytes([stop]))
            if cut >= 0:
                chunk = chunk[:cut]
        yield chunk[:127]


def transpose_amount(line, current):
    rest = line[9:]
    if not rest.startswith(b","):
        return current
    rest = rest[1:].lstrip(b" \v\f")
    sign = 1
    if rest[:1] in (b"+", b"-"):
        sign = -1 if rest[:1] == b"-" else 1
        rest = rest[1:]
    digits = b""
    while rest[:1].isdigit():
        digits += rest[:1]
        rest = rest[1:]
    if not digits:
        return current
    return max(-2**31, min(2**31 - 1, sign * int(digits)))


def transpose(token, amount):
    t = bytearray(token)
    if bytes(t) == b"xxx":
        return bytes(t)
    if len(t) >= 2 and t[1] == ord("b"):
        t[0] = ord("G") if t[0] == ord("A") else (t[0] - 1) % 256
        t[1] = ord("#")
    while amount != 0:
        pitch = bytes(t[:2]).decode("latin-1")
        if pitch == "C-" and amount < 0:
            t[0] = ord("B")
            if len(t) == 3:
                t[2] = (t[2] - 1) % 256
            amount += 1
        elif pitch == "B-" and amount > 0:
            t[0] = ord("C")
            if len(t) == 3:
                t[2] = (t[2] + 1) % 256
            amount -= 1
        elif pitch in SEMITONES:
            i = SEMITONES.index(pitch) + (1 if amount > 0 else -1)
            t[0:2] = SEMITONES[i].encode()
            amount += -1 if amount > 0 else 1
        else:
            break
    return bytes(t)


def text_mode(data, windows):
    """What a text-mode stream delivers of a file's bytes: all of them on
    Linux; on Windows CR LF becomes LF and a Ctrl-Z ends the file."""
    if not windows:
        return data
    return data.split(b"\x1a", 1)[0].replace(b"\r\n", b"\n")


def numbered_lines(data):
    """(physical line number, line) for each line the reader yields."""
    number, at = 1, 0
    while at < len(data):
        end = data.find(b"\n", at, at + 998)
        chunk_end = at + 998 if end < 0 else end + 1
        chunk_end = min(chunk_end, len(data))
        yield number, next(lines_of(data[at:chunk_end]), b"")
        if end >= 0:
            number += 1
        at = chunk_end


def stop_line(data, windows=False):
    """The physical line on which a conversion of |data| fails (for a score
    without END, its last line), or None when it converts."""
    data = text_mode(data, windows)
    lines = list(numbered_lines(data))
    if not lines or lines[0][1] == b"END":
        return None if lines else 1
    amount = 0
    for number, line in lines[1:]:
        if line == b"END":
            return None
        if line.startswith(b"TRANSPOSE"):
            amount = transpose_amount(line, amount)
            if amount == 0 or not -20 <= amount <= 20:
                return number
            continue
        for at in range(0, len(line), 3):
            token = transpose(line[at:at + 3], amount).decode("latin-1")
            if token not in NOTES and token != "xxx":
                return number
    return lines[-1][0]


def convert(data, source_name="song.txt", windows=False):
    """Returns (stderr bytes, exit status, roll file lines as bytes)."""
    data = text_mode(data, windows)
    roll = [b"VOK,1.1"]
    reader = lines_of(data)
    header = next(reader, b"")
    roll += [header, b"@@@@@"]
    if header == b"END":
        return b"", 0, roll + [b"END"]
    amount = 0
    for line in reader:
        if line == b"END":
            return b"", 0, roll + [b"END"]
        if line.startswith(b"TRANSPOSE"):
            amount = transpose_amount(line, amount)
            if amount == 0 or not -20 <= amount <= 20:
                return b"Invalid transpose (%d)\n" % amount + HIT_CR, 1, roll
            continue
        bits = [0] * 5
        for at in range(0, len(line), 3):
            original = line[at:at + 3]
            token = transpose(original, amount)
            name = token.decode("latin-1")
            if name in NOTES:
                k = NOTES.index(name)
                bits[k // 6] |= 0x20 >> (k % 6)
            elif name == "xxx":
                bits[0:4] = [0, 0, 0, 0]
            else:
                message = token.replace(b"\0", b"") + b" Not known\n"
                if token != original:
                    message += b"- originally " + original + b" in source file\n"
                return message + HIT_CR, 1, roll
        roll.append(bytes(0x40 | b for b in bits))
    return b"No END line in " + source_name.encode() + b"\n" + HIT_CR, 1, roll
