#!/usr/bin/env python3
"""Makes the seed corpora and dictionaries of the fuzz targets from the project's own files.

    python3 fuzz/make_corpus.py OUT_DIR

writes OUT_DIR/seeds/<kind>/ (one file per seed, named by its hash) and OUT_DIR/dict/<kind>.dict
for every kind that fuzz/targets.cmake may name:

  config     configuration texts: the string literals of the wexa tests that hold sections,
             the configuration files of wexa/, tests/ and examples/, all of them in one file,
             and texts at the line and field length limits; the
             dictionary holds the section markers and the key names of the readers' tables
             (and of the detector sources, once they exist).
  wexa_args  wexa command lines: the argument lists of the wexa tests and typical runs, the
             arguments joined by NUL bytes; the dictionary holds the long options and the words
             that the command line compares.
  fenq_args  fenq command lines, the same way, from the fenq tests and the usage examples.
  text       short texts for the argument checks: the literals of their tests.
  audio      sound files: what tests/data/make_fixtures.sh writes, any .wav/.pcm file in
             tests/ and examples/, a few small WAV files of every encoding, and the malformed
             and limit files of the reader's tests; the dictionary holds the RIFF chunk names
             and common header fields.
  qdet       detector scripts in the form that fuzz_support::TDetectorScript reads (a type
             line, name=value lines, an empty line, 16-bit samples), one per type of the
             detector registry with the parameter sections of the configuration seeds, and for
             each built detector every name of its dParams table with a value of its kind and
             with refused values; the dictionary holds the config words and the names found in
             the detector sources.

Everything is read from the sources at the time of the run, so seeds and dictionaries follow
the tables and tests as they change.
"""

import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


# ---- C++ string literals ----

_ESCAPES = {"n": 10, "t": 9, "r": 13, "a": 7, "b": 8, "f": 12, "v": 11,
            "\\": 92, "'": 39, '"': 34, "?": 63}


def _decode(body):
    """The bytes of a literal's body with its escapes resolved."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
            continue
        i += 1
        e = body[i] if i < len(body) else ""
        if e in _ESCAPES:
            out.append(_ESCAPES[e])
            i += 1
        elif e == "x":
            j = i + 1
            while j < len(body) and body[j] in "0123456789abcdefABCDEF":
                j += 1
            out.append(int(body[i + 1:j], 16) & 0xFF)
            i = j
        elif e in "01234567":
            j = i
            while j < len(body) and j < i + 3 and body[j] in "01234567":
                j += 1
            out.append(int(body[i:j], 8) & 0xFF)
            i = j
        else:
            out += e.encode("utf-8")
            i += 1
    return bytes(out)


def tokens(path):
    """The tokens of a C++ source: ('str', bytes) for adjacent string literals joined as the
    compiler joins them, ('p', char) for punctuation, ('w', text) for everything else."""
    src = Path(path).read_text(encoding="utf-8", errors="replace")
    out = []
    i, n = 0, len(src)
    while i < n:
        c = src[i]
        if src.startswith("//", i):
            i = src.find("\n", i)
            i = n if i < 0 else i
        elif src.startswith("/*", i):
            i = src.find("*/", i + 2)
            i = n if i < 0 else i + 2
        elif c.isspace():
            i += 1
        elif c == "#" and src[src.rfind("\n", 0, i) + 1:i].strip() == "":
            # A preprocessor line (an include path is no literal of the program).
            i = src.find("\n", i)
            i = n if i < 0 else i
        elif c == "'":
            j = i + 1
            while j < n and src[j] != "'":
                j += 2 if src[j] == "\\" else 1
            out.append(("w", src[i:j + 1]))
            i = j + 1
        else:
            m = re.match(r'(u8|u|U|L)?(R)?"', src[i:i + 4])
            if m and (i == 0 or not (src[i - 1].isalnum() or src[i - 1] == "_")):
                if m.group(2):
                    k = i + m.end()
                    delim_end = src.find("(", k)
                    delim = src[k:delim_end]
                    close = src.find(")" + delim + '"', delim_end)
                    value = src[delim_end + 1:close].encode("utf-8")
                    i = close + len(delim) + 2
                else:
                    j = i + m.end()
                    while j < n and src[j] != '"':
                        j += 2 if src[j] == "\\" else 1
                    value = _decode(src[i + m.end():j])
                    i = j + 1
                if out and out[-1][0] == "str":
                    out[-1] = ("str", out[-1][1] + value)
                else:
                    out.append(("str", value))
            elif c.isalnum() or c == "_":
                j = i
                while j < n and (src[j].isalnum() or src[j] == "_"):
                    j += 1
                out.append(("w", src[i:j]))
                i = j
            else:
                out.append(("p", c))
                i += 1
    return out


def literals(path):
    return [v for kind, v in tokens(path) if kind == "str"]


def string_lists(path):
    """Every brace list made only of string literals ({"a", "b"}, also {}), as lists of bytes."""
    toks = tokens(path)
    lists = []
    for start, tok in enumerate(toks):
        if tok != ("p", "{"):
            continue
        items, k, ok = [], start + 1, True
        while k < len(toks) and toks[k] != ("p", "}"):
            if toks[k][0] == "str" and (not items or toks[k - 1] == ("p", ",")):
                items.append(toks[k][1])
            elif toks[k] == ("p", ",") and toks[k - 1][0] == "str":
                pass
            else:
                ok = False
                break
            k += 1
        if ok and k < len(toks):
            lists.append(items)
    return lists


def sources(*patterns):
    files = []
    for pattern in patterns:
        files += sorted(ROOT.glob(pattern))
    return [f for f in files if f.is_file()]


# ---- seeds ----

def config_seeds():
    texts = []
    for f in sources("tests/wexa/**/*.cpp", "tests/detectors/**/*.cpp"):
        for text in literals(f):
            if b"BOF " in text or b"EOF " in text:
                texts.append(text)
    for f in sources("tests/**/*.cfg", "examples/**/*.cfg", "wexa/*.cfg"):
        texts.append(f.read_bytes())
    # Everything in one file, as a real configuration holds all its sections.
    texts.append(b"".join(t if t.endswith(b"\n") else t + b"\n" for t in texts))
    # The limits: a line of the whole read buffer and beyond it, a key and a value beyond the
    # 255 characters that a pair keeps, a file without a final line end.
    texts.append(b"BOF Common\n#" + b"x" * 4094 + b"IntervalLength = 3\nEOF Common\n")
    texts.append(b"BOF Common\nAllWeight = " + b"9" * 5000 + b"\nEOF Common\n")
    texts.append(b"BOF Common\n" + b"K" * 300 + b"IntervalLength = " + b"1" * 300 + b"\n")
    texts.append(b"BOF Scores Map\nScoresLine = " + b"5;" * 9 + b"\nEOF Scores Map")
    return texts


def args_seeds(test_patterns, typical):
    seeds = []
    for f in sources(*test_patterns):
        seeds += string_lists(f)
    seeds += typical
    return [b"\0".join(a) for a in seeds]


WEXA_TYPICAL = [
    [b"analysis", b"report.txt", b"wexa.cfg", b"in.wav"],
    [b"analysis", b"report.json", b"wexa.cfg", b"in.wav", b"0.68"],
    [b"graph", b"graph.txt", b"wexa.cfg", b"a.wav", b"b.wav"],
    [b"signal", b"in.wav", b"0.5"],
    [b"--config", b"wexa.cfg", b"--input", b"in.wav", b"--report", b"r.json", b"--dedicated-time"],
    [b"--mode", b"signal", b"--input", b"-", b"--threshold", b"0.2", b"--input-rate", b"16000"],
    [b"--input", b"in.wav", b"--channel", b"1", b"--cut-begin", b"0.5", b"--cut-end", b"1",
     b"--trim-absolute", b"40", b"--time-interval", b"2"],
    [b"--config=wexa.cfg", b"--input", b"x.wav", b"--help"],
]

FENQ_TYPICAL = [
    [b"-mode", b"files", b"-src", b"file", b"ref.wav", b"-tstf", b"deg.wav"],
    [b"-mode", b"codec", b"-clibf", b"GSM610.dll", b"-src", b"file", b"short.pcm"],
    [b"-mode", b"folder", b"-src", b"folder", b"refs", b".wav", b"-tstf", b"degs", b"-frep",
     b"report.txt"],
    [b"-mode", b"generate", b"-sn", b"all-speech", b"-voit", b"male", b"-slen", b"8000", b"-dst",
     b"out.pcm"],
    [b"-nologo", b"-gch", b"-mode", b"files", b"-src", b"file", b"a.wav", b"-tstf", b"b.wav",
     b"-ratem", b"%mp", b"-output", b"json", b"-fau", b"reasons.json", b"-specp", b"16",
     b"pairs.txt", b"-trim", b"a", b"40", b"-cut-src", b"10", b"20", b"-hist-levels", b"on",
     b"off", b"on", b"-qt", b"quality-by-snr", b"-snr-m-set", b"avg", b"on"],
    [b"-h", b"sndn"],
]


def text_seeds():
    seeds = []
    for f in sources("tests/libs/sources/common/Tools/*.cpp"):
        seeds += [t for t in literals(f) if len(t) <= 64]
    return seeds + [b"0aFf", b"-7", b"+3.25", b"1.2.3", b"TRUE", b"fAlSe"]


def wav(tag, channels, rate, bits, frames, extra_chunks=b""):
    """A small RIFF/WAVE file of the given format tag with a ramp of samples."""
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits)
    data = bytes((i * 37) & 0xFF for i in range(frames * block))
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + extra_chunks
    body += b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def wav_image(tag=1, channels=1, rate=8000, block=2, bits=16, format_size=16, byte_rate=None,
              format_extra=b"", before=(), data=b"\1\0\2\0\3\0\4\0\5\0\6\0\7\0\x08\0",
              data_size=None, with_data=True):
    """A RIFF/WAVE image with every field written as given, so that it can be wrong on purpose
    (the form of the WAV images in the reader's tests). before: (id, body[, size]) chunks between
    the format and the data chunk."""
    out = b"RIFF" + struct.pack("<I", 0) + b"WAVE" + b"fmt " + struct.pack("<I", format_size)
    out += struct.pack("<HHI", tag, channels, rate & 0xFFFFFFFF)
    out += struct.pack("<I", (rate * block if byte_rate is None else byte_rate) & 0xFFFFFFFF)
    out += struct.pack("<HH", block, bits) + format_extra
    for chunk in before:
        size = len(chunk[1]) if len(chunk) < 3 else chunk[2]
        out += chunk[0] + struct.pack("<I", size & 0xFFFFFFFF) + chunk[1]
    if with_data:
        out += b"data" + struct.pack("<I", (len(data) if data_size is None else data_size)
                                     & 0xFFFFFFFF)
    return out + data


def malformed_audio():
    """The files that the reader's tests refuse or read at a limit, with the options bytes of the
    sample-store target (the RIFF size) left at zero."""
    w = wav_image
    whole = w()
    no_data = bytearray(whole)
    no_data[36:40] = b"junk"
    not_wave = bytearray(whole)
    not_wave[8:12] = b"WAVX"
    flt_max = struct.pack("<f", 3.4028234663852886e38)
    cases = [
        whole[:43], b"", bytes(no_data), bytes(not_wave),
        w(before=[(b"LIST", b"\1\2\3", 100)], with_data=False, data=bytes(20)),
        w(before=[(b"LIST", b"", 0xFFFFFFF0)]),
        w(before=[(b"LIST", b"", 0xFFFFFFF8)]),
        w(before=[(b"LIST", b"", 0x7FFFFFFF)]),
        w(format_size=8, byte_rate=0x61746164),
        w(format_size=0), w(format_size=0xFFFFFFFF),
        w(format_size=18, format_extra=b"\0\0"),
        w(channels=0), w(channels=200, block=400, data=bytes(800)),
        w(channels=128, block=256), w(channels=2, block=3), w(block=0), w(block=5),
        w(tag=3, block=8), w(tag=3, block=2), w(tag=6, block=2), w(tag=7, block=2),
        w(tag=0xFFFE, block=8),
        w(rate=0), w(rate=0x80000000), w(rate=0xFFFFFFFF), w(rate=0x7FFFFFFF),
        w(rate=0x7FFFFFFF, data=bytes(2)), w(rate=(1 << 25) + 1), w(rate=1 << 25),
        w(rate=1), w(rate=63), w(rate=65535), w(rate=65536),
        w(data=b"", data_size=0),
        w(data=bytes(60), data_size=0x7FFFFFF0), w(data=bytes(60), data_size=0),
        w(data=bytes(60), data_size=0xFFFFFFF0), w(data=bytes(60), data_size=21),
        w(before=[(b"LIST", b"INFOxy"), (b"fact", b"\4\0\0\0")]),
        w(before=[(b"odd ", b"\1\2\3")]),
        w(before=[(b"LIST", b"data" + struct.pack("<I", 4) + b"\0\x20\0\x60")]),
        w(tag=1, block=3, bits=24, data=bytes(range(9))),
        w(tag=3, block=4, bits=32, data=struct.pack("<5f", float("nan"), float("inf"),
                                                     float("-inf"), 0.5, 2.0)),
    ]
    # Float samples at the top of the float range in every mixing layout.
    for channels in (1, 2, 3, 4, 6):
        cases.append(w(tag=3, channels=channels, block=4 * channels, bits=32,
                       data=flt_max * channels * 4))
    # Every encoding with extreme sample values, mono and in three channels.
    for tag, block, data in ((1, 1, b"\0\xff\x80\x7f"), (1, 2, b"\0\x80\xff\x7f"),
                             (1, 3, b"\0\0\x80\xff\xff\x7f"),
                             (1, 4, b"\0\0\0\x80\xff\xff\xff\x7f"),
                             (6, 1, b"\x55\xd5\x2a\xaa"), (7, 1, b"\0\x80\xff\x7f")):
        cases.append(w(tag=tag, block=block, bits=8 * block, data=data * 3))
        cases.append(w(tag=tag, channels=3, block=3 * block, bits=8 * block, data=data * 3))
    return cases


def audio_seeds():
    seeds = malformed_audio()
    with tempfile.TemporaryDirectory() as tmp:
        script = ROOT / "tests/data/make_fixtures.sh"
        if script.exists() and shutil.which("sox"):
            subprocess.run(["bash", str(script), tmp], check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for f in sorted(Path(tmp).rglob("*")):
            if f.is_file() and f.stat().st_size <= 1 << 20:
                seeds.append(f.read_bytes())
    for f in sources("tests/**/*.wav", "tests/**/*.pcm", "examples/**/*.wav", "examples/**/*.pcm"):
        if f.stat().st_size <= 1 << 20:
            seeds.append(f.read_bytes())
    seeds += [
        wav(1, 1, 8000, 16, 400),
        wav(1, 2, 16000, 16, 200),
        wav(1, 1, 8000, 8, 400),
        wav(1, 1, 44100, 24, 100),
        wav(1, 1, 8000, 32, 100),
        wav(3, 1, 8000, 32, 100),
        wav(6, 1, 8000, 8, 400),
        wav(7, 1, 8000, 8, 400, b"fact" + struct.pack("<II", 4, 400)),
        bytes((i * 53) & 0xFF for i in range(1600)),  # raw 16-bit samples
    ]
    return seeds


def qdet_seeds():
    """Detector scripts: each detector type of the configuration seeds with the parameters of
    its sections, at 8000 Hz mono and at 16000 Hz in two channels."""
    sections = {}
    types = set()
    for text in config_seeds():
        name = None
        for line in text.split(b"\n"):
            m = re.search(rb"BOF (.+?)\s*$", line)
            if m:
                name = m.group(1)
                sections.setdefault(name, [])
            elif re.search(rb"EOF ", line):
                name = None
            elif name is not None and b"=" in line:
                key, value = (part.strip() for part in line.split(b"=", 1))
                sections[name].append(key + b"=" + value)
                if key == b"DetectorType":
                    types.add(value)
    tables = detector_parameter_tables()
    types = sorted(types | set(tables) | set(registry_types())) or [b"SNR"]
    tone = b"".join(struct.pack("<h", int(8000 * ((i * 7) % 40 - 20) / 20)) for i in range(800))
    seeds = []
    for t in types:
        params = list(dict.fromkeys(sections.get(b"Base " + t, []) + sections.get(t, [])))
        head = b"\n".join(params)
        seeds.append(t + b"\n" + head + b"\n\n" + tone)
        seeds.append(t + b" 16000 2\n" + head + b"\n\n" + tone * 2)
        # Every parameter of the detector's table with a value of its kind, and once with a
        # value of another kind (a refused text).
        rows = tables.get(t, [])
        if rows:
            names = [name for name, _ in rows] + [b"SamplesType"]
            good = b"\n".join(n + b"=" + TEXT_VALUES.get(k, b"1") for n, k in rows)
            bad = b"\n".join(n + b"=" + v for n, v in zip(names, BAD_VALUES * len(names)))
            seeds.append(t + b"\n" + good + b"\nSamplesType=G711_ALaw\n\n" + tone)
            seeds.append(t + b" 44100 1\n" + bad + b"\n\n" + tone * 3)
    return seeds


# A typical text per kind of parameter text (the ESParamText of the tables).
TEXT_VALUES = {b"pxFloat": b"0.5", b"pxInt": b"10", b"pxBool": b"true", b"pxSamples": b"10ms",
               b"pxDoubleSamples": b"2.5ms", b"pxUncheckedFloat": b"-3.25",
               b"pxUncheckedInt": b"42", b"pxCodec": b"G711_ULaw", b"pxIgnore": b"x"}
BAD_VALUES = [b"1e5", b"x", b"", b"--1", b"1.2.3", b"99999999999999999999", b"ms", b"G729"]


def registry_types():
    """The text IDs of the registry rows (built detectors and pending ones)."""
    ids = []
    for f in sources("detectors/QDetRegistry.cpp"):
        toks = tokens(f)
        for k, tok in enumerate(toks[:-3]):
            if tok[0] == "w" and tok[1].startswith("ct") and toks[k + 1] == ("p", ",") and \
                    toks[k + 2][0] == "str":
                ids.append(toks[k + 2][1])
    return [i for i in ids if i != b"UnKnown"]


def detector_parameter_tables():
    """Text ID -> [(parameter name, text kind)] from the dParams tables of the detector sources,
    the class of each ID taken from the registry's DetectorRow<Class, ...>(type, "ID", ...)."""
    classes = {}
    for f in sources("detectors/QDetRegistry.cpp"):
        toks = tokens(f)
        for k, tok in enumerate(toks):
            if tok == ("w", "DetectorRow") and toks[k + 1] == ("p", "<"):
                cls = toks[k + 2][1]
                for j in range(k, min(k + 40, len(toks))):
                    if toks[j][0] == "str":
                        classes[cls] = toks[j][1]
                        break
    tables = {}
    for f in sources("detectors/*.cpp"):
        toks = tokens(f)
        for k, tok in enumerate(toks):
            # Param<&CSX::m_Field>("Name", pxKind ...) and ChannelParam<...>(...).
            if tok[0] == "w" and tok[1] in ("Param", "ChannelParam") and \
                    toks[k + 1] == ("p", "<") and toks[k + 3][0] == "w":
                cls = toks[k + 3][1]
                j = k + 4
                while j < len(toks) and toks[j] != ("p", "("):
                    j += 1
                if j + 3 < len(toks) and toks[j + 1][0] == "str" and cls in classes:
                    kind = toks[j + 3][1].encode() if toks[j + 3][0] == "w" else b""
                    tables.setdefault(classes[cls], []).append((toks[j + 1][1], kind))
    return tables


# ---- dictionaries ----

IDENTIFIER = re.compile(rb"^[A-Za-z][A-Za-z0-9_]{1,47}$")


def config_words():
    words = [b"BOF ", b"EOF ", b"=", b" = ", b"\n", b"\r\n", b";", b"#", b".", b"-"]
    # Numbers at the edges of what strtod reads: the float range, hexadecimal, specials.
    words += [b"e38", b"3.4e38", b"-3.4e38", b"e39", b"e-45", b"0x1p127", b"inf", b"nan"]
    cfg_sources = [f for f in sources("wexa/*.cpp", "detectors/**/*.cpp", "detectors/**/*.h")
                   if f.name not in ("CommandLine.cpp", "wexa.cpp")]
    for f in cfg_sources + sources("libs/sources/common/Tools/CheckArgs.cpp"):
        for text in literals(f):
            m = re.match(rb"^(BOF|EOF) (.+)$", text)
            if m:
                words += [text, m.group(2)]
            elif IDENTIFIER.match(text) or text in (b"0", b"1"):
                words.append(text)
    return words


def plain_words(files):
    """Literals without blanks, line ends or printf formats: option words and the like."""
    words = []
    for f in files:
        for text in literals(f):
            if 0 < len(text) <= 40 and not re.search(rb"[\s%]", text):
                words.append(text)
    return words


def wexa_args_words():
    words = [b"--", b"-", b"=", b"analysis", b"graph", b"signal", b".json"]
    for f in sources("wexa/CommandLine.cpp"):
        toks = tokens(f)
        for k, tok in enumerate(toks[:-2]):
            # The rows of the long-option table: {"name", required_argument, ...}.
            if tok[0] == "str" and toks[k + 2][0] == "w" and toks[k + 2][1].endswith("_argument"):
                words.append(b"--" + tok[1])
        words += plain_words([f])
    return words


def fenq_args_words():
    return [b"-", b"on", b"off"] + plain_words(
        sources("fenq/VQcmdOptions.cpp", "fenq/VQcmdStartup.cpp", "fenq/CVoQuality.cpp"))


def text_words():
    words = [b"1", b"true", b"TRUE", b"0", b"false", b"FALSE", b"+", b"-", b".", b"True"]
    return words + [c.encode() for c in "0123456789abcdefABCDEFxz"]


def audio_words():
    words = [b"RIFF", b"WAVE", b"fmt ", b"data", b"fact", b"LIST", b"RIFX", b"WAVEfmt "]
    words += [struct.pack("<H", v) for v in (1, 2, 3, 6, 7, 8, 16, 24, 32, 0xFFFE)]
    words += [struct.pack("<I", v) for v in (16, 18, 40, 8000, 16000, 44100, 48000, 0xFFFFFFFF,
                                              0x7FFFFFFF, 0)]
    return words


def qdet_words():
    words = config_words()
    for f in sources("detectors/**/*.cpp", "detectors/**/*.h"):
        words += [t for t in literals(f) if IDENTIFIER.match(t)]
    return words + [b"8000", b"16000", b"44100", b"2"]


def with_separator(words):
    """Argument words also as whole arguments after the NUL that separates them."""
    return words + [b"\0" + w for w in words]


KINDS = {
    "config": (config_seeds, config_words),
    "wexa_args": (lambda: args_seeds(["tests/wexa/**/*.cpp"], WEXA_TYPICAL),
                  lambda: with_separator(wexa_args_words())),
    "fenq_args": (lambda: args_seeds(["tests/fenq/*.cpp"], FENQ_TYPICAL),
                  lambda: with_separator(fenq_args_words())),
    "text": (text_seeds, text_words),
    "audio": (audio_seeds, audio_words),
    "qdet": (qdet_seeds, qdet_words),
}


def dict_entry(word):
    out = []
    for b in word:
        if b in (0x22, 0x5C) or b < 0x20 or b > 0x7E:
            out.append("\\x%02X" % b)
        else:
            out.append(chr(b))
    return '"' + "".join(out) + '"'


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_corpus.py OUT_DIR")
    out = Path(sys.argv[1])
    for kind, (make_seeds, make_words) in KINDS.items():
        seed_dir = out / "seeds" / kind
        shutil.rmtree(seed_dir, ignore_errors=True)
        seed_dir.mkdir(parents=True)
        seeds = set(make_seeds())
        for seed in seeds:
            (seed_dir / hashlib.sha1(seed).hexdigest()).write_bytes(seed)
        words = sorted(set(w for w in make_words() if w))
        (out / "dict").mkdir(parents=True, exist_ok=True)
        with open(out / "dict" / (kind + ".dict"), "w", encoding="ascii") as d:
            d.write("# made by fuzz/make_corpus.py from the project's sources\n")
            for word in words:
                d.write(dict_entry(word) + "\n")
        print("%-10s %4d seeds %4d dictionary words" % (kind, len(seeds), len(words)))


if __name__ == "__main__":
    main()
