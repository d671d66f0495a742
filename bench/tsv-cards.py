"""Word forms on stdin (unmunch output) to COUNT TSV cards: distinct words, a fixed shuffle, an
article of a realistic length for each."""
import random
import sys

count = int(sys.argv[1])
words = set()
for line in sys.stdin:
    word = line.strip().split("/")[0]
    if word and "\t" not in word and "<" not in word and "\u2030" not in word:
        words.add(word)
words = sorted(words)
random.Random(42).shuffle(words)
# Fewer distinct forms than asked: the rest are numbered variants, still Russian text.
base = len(words)
i = 0
while len(words) < count:
    words.append(words[i % base] + str(i // base + 2))
    i += 1
filler = "толкование слова, примеры употребления и оттенки значения; "
out = sys.stdout
for n, word in enumerate(words[:count]):
    out.write(f"{word}\t<i>{'сущ.' if n % 3 else 'глаг.'}</i> {word} — {filler * (1 + n % 4)}\n")
