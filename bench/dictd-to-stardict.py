"""A dictd dictionary (INDEX, with .dict.dz beside it) as a StarDict one at PREFIX.{ifo,idx,dict}:
the same headwords and the same plain-text definitions, for comparing with sdcv."""
import gzip
import struct
import sys

index_path, prefix = sys.argv[1], sys.argv[2]
b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


def number(text):
    value = 0
    for c in text:
        value = value * 64 + b64.index(c)
    return value


body = gzip.open(index_path[: -len(".index")] + ".dict.dz").read()
entries = []
for line in open(index_path, encoding="utf-8"):
    word, start, length = line.rstrip("\n").split("\t")[:3]
    if word.startswith("00-database") or word.startswith("00database"):
        continue
    entries.append((word, body[number(start) : number(start) + number(length)]))


def ascii_lower(b):
    return bytes(c + 32 if 65 <= c <= 90 else c for c in b)


# StarDict's order: g_ascii_strcasecmp, then strcmp.
entries.sort(key=lambda e: (ascii_lower(e[0].encode()), e[0].encode()))
idx = bytearray()
dict_bytes = bytearray()
for word, text in entries:
    idx += word.encode() + b"\0" + struct.pack(">II", len(dict_bytes), len(text))
    dict_bytes += text
open(prefix + ".idx", "wb").write(idx)
open(prefix + ".dict", "wb").write(dict_bytes)
with open(prefix + ".ifo", "w", encoding="utf-8") as ifo:
    ifo.write("StarDict's dict ifo file\nversion=2.4.2\n")
    ifo.write(f"wordcount={len(entries)}\nidxfilesize={len(idx)}\nbookname=mueller7\nsametypesequence=m\n")
