"""Writes a DSL file of SIZE megabytes (10^6 bytes; UTF-8 without a mark) that holds one card, for
the builder's memory row: a card as long as a whole dictionary, of short lines with the usual tags,
Cyrillic and ~. The same bytes every run.
Usage: long-card-dsl.py SIZE OUT"""
import random
import sys

WORDS = ["дом", "слово", "house", "значение", "пример", "run", "вода", "толкование", "word", "язык"]
TAGS = [("[b]", "[/b]"), ("[i]", "[/i]"), ("[p]", "[/p]"), ("[ex]", "[/ex]"), ("[c]", "[/c]")]


def main():
    size = int(sys.argv[1]) * 1000 * 1000
    r = random.Random(50)
    written = 0
    with open(sys.argv[2], "w", encoding="utf-8", newline="\n") as f:
        head = '#NAME "Long card"\n#INDEX_LANGUAGE "Russian"\n#CONTENTS_LANGUAGE "Russian"\n\nдлинная карточка\n'
        f.write(head)
        written += len(head.encode())
        n = 0
        while written < size:
            n += 1
            words = [r.choice(WORDS) for _ in range(r.randrange(4, 14))]
            k = r.randrange(len(words))
            opening, closing = r.choice(TAGS)
            words[k] = opening + words[k] + closing
            line = f"\t[m1]{n}. {' '.join(words)} ~[/m]\n"
            f.write(line)
            written += len(line.encode())


main()
