#!/usr/bin/env python3
"""Writes the reference matching blocks and ratios that the sequence matcher's tests compare against.

Every pair is run through difflib.SequenceMatcher (no junk function) twice, with autojunk off and on,
and the exact ratios are written as float.hex() so the C++ side can demand bit-equal doubles.
Standard library only; the seed is fixed, so running it again gives the same file.

    python3 tools/gen_difflib_vectors.py [output path]
"""

import difflib
import json
import os
import random
import sys

SEED = 20240611
DENSE_LIMIT = 2 ** 18  # the sequence matcher's bound on elements indexed through a table
DEFAULT_OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "engine", "matching",
                              "testdata", "difflib_vectors.json")

# Words heavy in spaces and 'e', so long texts have characters that the popularity rule drops.
VOCABULARY = (
    "the lease tenant landlord shall be entitled to premises rent payable every quarter day term "
    "years here there where were these those free agree deemed repair keep rent review the of and "
    "in on by a an or not any other party parties hereby covenant between seller buyer completion "
    "deposit notice served period clause schedule estate"
).split()

ASTRAL = ["\U0001F600", "\U0001D538", "\U00010348", "\u4E2D", "\u00E9", "a", "b", " "]


def expected(a, b, autojunk):
    matcher = difflib.SequenceMatcher(None, a, b, autojunk=autojunk)
    blocks = [list(block) for block in matcher.get_matching_blocks()[:-1]]
    return {"ratio": matcher.ratio().hex(), "blocks": blocks}


def case(name, a, b):
    words = not isinstance(a, str)
    matcher = difflib.SequenceMatcher(None, a, b, autojunk=False)
    return {
        "name": name,
        "kind": "words" if words else "chars",
        "a": list(a) if words else a,
        "b": list(b) if words else b,
        "quick": matcher.quick_ratio().hex(),
        "real_quick": matcher.real_quick_ratio().hex(),
        "plain": expected(a, b, False),
        "popular": expected(a, b, True),
    }


def random_string(rng, alphabet, length):
    return "".join(rng.choice(alphabet) for _ in range(length))


def text(rng, word_count):
    return " ".join(rng.choice(VOCABULARY) for _ in range(word_count))


def edit_words(rng, words, edits):
    """Returns a copy of the word list with words inserted, deleted, replaced and misspelt."""
    words = list(words)
    for _ in range(edits):
        action = rng.randrange(4)
        position = rng.randrange(len(words) + 1)
        if action == 0 or not words:
            words.insert(position, rng.choice(VOCABULARY))
            continue
        position = min(position, len(words) - 1)
        if action == 1:
            del words[position]
        elif action == 2:
            words[position] = rng.choice(VOCABULARY)
        else:
            word = words[position]
            cut = rng.randrange(len(word) + 1)
            words[position] = word[:cut] + rng.choice("aeiou e") + word[cut + 1:]
    return words


def edit_text(rng, source, edits):
    return " ".join(edit_words(rng, source.split(" "), edits))


def cases():
    rng = random.Random(SEED)
    out = []

    for a, b in [("", ""), ("", "abc"), ("abc", ""), ("a", "a"), ("a", "b"), ("", " " * 250)]:
        out.append(case("empty-or-tiny", a, b))

    # Tiny alphabets make many blocks of equal length, which is where the tie rule shows.
    for index in range(240):
        alphabet = "ab" if index % 3 == 0 else "abc" if index % 3 == 1 else "abcd"
        a = random_string(rng, alphabet, rng.randrange(0, 15))
        b = random_string(rng, alphabet, rng.randrange(0, 15))
        out.append(case("small-alphabet", a, b))

    for a, b in [("ab" * 7, "ba" * 6), ("a" * 12, "a" * 9), ("abc" * 5, "cab" * 5), ("aab" * 6, "abb" * 6),
                 ("a" * 250, "a" * 240), ("a" * 240, "a" * 250), ("ab" * 130, "ba" * 120),
                 ("abc" * 90, "bca" * 80), ("x" + "a" * 300, "a" * 300 + "x"), ("a" * 150 + "b" * 150, "b" * 150 + "a" * 150),
                 ("ab" * 100, "ab" * 99 + "a"), ("ab" * 100, "ab" * 100), ("aaab" * 60, "abbb" * 60)]:
        out.append(case("repeats", a, b))

    # Two-letter texts long enough that both letters are popular: the search finds nothing and only
    # the extension from the start of each region can match.
    for _ in range(12):
        a = random_string(rng, "ab", rng.randrange(150, 320))
        b = random_string(rng, "ab", rng.randrange(195, 320))
        out.append(case("all-popular", a, b))

    for _ in range(30):
        a = random_string(rng, ASTRAL, rng.randrange(0, 25))
        b = random_string(rng, ASTRAL, rng.randrange(0, 25))
        out.append(case("astral", a, b))
    for _ in range(4):
        a = random_string(rng, ASTRAL, rng.randrange(200, 400))
        b = random_string(rng, ASTRAL, rng.randrange(200, 400))
        out.append(case("astral-long", a, b))

    # Around the threshold: 200 elements allow at most 3 copies (200 // 100 + 1), 199 elements no limit.
    for length, copies in [(199, 10), (200, 3), (200, 4), (299, 3), (300, 4), (300, 5)]:
        rest = random_string(rng, "bcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", length - copies)
        b = list(rest)
        for _ in range(copies):
            b.insert(rng.randrange(len(b) + 1), "x")
        b = "".join(b)
        a = b[:40] + "x" + b[45:160] + "xx" + b[170:]
        out.append(case("popularity-threshold", a, b))

    for index in range(40):
        source = text(rng, rng.randrange(35, 260))
        other = edit_text(rng, source, rng.randrange(0, 25)) if index % 8 else text(rng, rng.randrange(35, 200))
        a, b = (source, other) if index % 2 else (other, source)
        out.append(case("text", a, b))

    ids = {}
    for index in range(34):
        source = text(rng, rng.randrange(5, 450)).split(" ")
        other = edit_words(rng, source, rng.randrange(0, 40))
        if index % 9 == 8:  # ids need not be small or positive
            out.append(case("words", [hash_id(w) for w in source], [hash_id(w) for w in other]))
            continue
        a = [ids.setdefault(word, len(ids)) for word in source]
        b = [ids.setdefault(word, len(ids)) for word in other]
        out.append(case("words", a, b) if index % 2 else case("words", b, a))
    out.append(case("words", [], [1, 2]))
    out.append(case("words", [], []))

    # Small ids are indexed through a table, others by sorting. Both sides of the table's limit, ids
    # of A outside any table, and (after the table has grown) ids of A inside it but absent from B.
    limit = DENSE_LIMIT
    for a, b in [([limit - 1, 5, 0, limit - 1, 7], [0, limit - 1, 5, 7, limit - 1]),
                 ([limit, 5, 0, limit, 7], [0, limit, 5, 7, limit]),
                 ([-1, 3, 2 ** 31 - 1, 3, -2 ** 31, 9], [3, 9, 3, 4]),
                 ([3, 9, 3, 4], [-1, 3, 2 ** 31 - 1, 3, -2 ** 31, 9]),
                 ([limit - 2, 1, 2, 100000, 1, 2], [1, 2, 3, 1, 2])]:
        out.append(case("words-id-range", a, b))
    # Long runs over a few ids, some popular, in the table, below it and above it.
    for offset in (0, -1000, limit + 5):
        source = [offset + rng.choice([0, 0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9]) for _ in range(rng.randrange(200, 320))]
        other = [offset + w if rng.randrange(8) else offset + rng.randrange(12) for w in
                 (x - offset for x in source)]
        out.append(case("words-popular-range", source, other))

    # Characters from the fifth plane up are sorted rather than tabled, as are the texts holding them.
    high = ["\U000E0001", "\U000F0000", "\U0010FFFD", "a", "b", " "]
    for _ in range(6):
        a = random_string(rng, high, rng.randrange(0, 25))
        b = random_string(rng, high, rng.randrange(0, 25))
        out.append(case("high-planes", a, b))
    for _ in range(2):
        a = random_string(rng, high, rng.randrange(200, 300))
        b = random_string(rng, high, rng.randrange(200, 300))
        out.append(case("high-planes-long", a, b))
    out.append(case("high-planes", "ab\U0010FFFDba", "abba"))
    out.append(case("high-planes", "abba", "ab\U0010FFFDba"))
    return out


def hash_id(word):
    value = 0
    for char in word:
        value = (value * 131 + ord(char)) % 4294967291
    return value - 2147483648


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUTPUT
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output, "w", encoding="utf-8", newline="\n") as stream:
        stream.write('{"generator": "tools/gen_difflib_vectors.py", "cases": [\n')
        lines = [json.dumps(item, ensure_ascii=False, separators=(",", ":")) for item in cases()]
        stream.write(",\n".join(lines))
        stream.write("\n]}\n")


if __name__ == "__main__":
    main()
