#!/usr/bin/env python3
"""Times Python's difflib on the pairs the matcher benchmark times, so it can report its speed-up.

Usage: difflib_reference.py PAIRS.json
  PAIRS.json holds {"characters": [a, b], "words": [a, b]}.
Prints one JSON object: for each entry, the best time of one call in seconds and the ratio it gave.
Characters: SequenceMatcher(None, a, b, autojunk=False).ratio(); words: the same over a.split() and
b.split(), the split included in the time as the engine's includes its own; split words: the same over
lists split beforehand, as the engine's matcher keeps its paragraphs' words. Standard library only.
"""
import json
import sys
import timeit
from difflib import SequenceMatcher


def _per_call(function):
    timer = timeit.Timer(function)
    number, _ = timer.autorange()
    return min(timer.repeat(repeat=5, number=number)) / number


def main(path):
    with open(path, encoding="utf-8") as file:
        pairs = json.load(file)
    a, b = pairs["characters"]
    characters = lambda: SequenceMatcher(None, a, b, autojunk=False).ratio()
    c, d = pairs["words"]
    words = lambda: SequenceMatcher(None, c.split(), d.split(), autojunk=False).ratio()
    c_words, d_words = c.split(), d.split()
    split_words = lambda: SequenceMatcher(None, c_words, d_words, autojunk=False).ratio()
    result = {
        "python": sys.version.split()[0],
        "characters": {"seconds": _per_call(characters), "ratio": characters()},
        "words": {"seconds": _per_call(words), "ratio": words()},
        "split words": {"seconds": _per_call(split_words), "ratio": split_words()},
    }
    print(json.dumps(result))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
