#!/usr/bin/python3
"""Builds a string table from the Traditional Chinese one with OpenCC.

    convert_table.py <opencc> <config> <zh-TW.txt> <own.txt> <out.txt>

The texts of zh-TW.txt are converted with the OpenCC configuration (for
example t2s.json for Simplified Chinese); entries of own.txt, worded for the
language by hand, take the place of converted ones. The output is rewritten
only when it changes.
"""
import subprocess
import sys


def entry_id(line):
    if not line or line.startswith("#") or "\t" not in line:
        return None
    number = line.split("\t", 1)[0]
    return int(number) if number.isdigit() else None


def main():
    opencc, config, source, own, out = sys.argv[1:6]
    with open(source, encoding="utf-8") as f:
        text = f.read()
    converted = subprocess.run([opencc, "-c", config], input=text, capture_output=True, text=True,
                               encoding="utf-8", check=True).stdout
    with open(own, encoding="utf-8") as f:
        own_lines = [l for l in f.read().split("\n") if entry_id(l) is not None]
    own_ids = {entry_id(l) for l in own_lines}
    lines = ["# Generated at build time from zh-TW.txt by OpenCC (%s) and %s; do not edit."
             % (config, own.rsplit("/", 1)[-1])]
    lines += own_lines
    for line in converted.split("\n"):
        i = entry_id(line)
        if i is not None and i not in own_ids:
            lines.append(line)
    # Every converted entry must keep its number, or the table is short.
    if len([l for l in lines if entry_id(l) is not None]) != len(
            {entry_id(l) for l in text.split("\n") if entry_id(l) is not None} | own_ids):
        sys.exit("%s: the conversion lost entries" % source)
    result = "\n".join(lines) + "\n"
    try:
        with open(out, encoding="utf-8") as f:
            if f.read() == result:
                return
    except OSError:
        pass
    with open(out, "w", encoding="utf-8") as f:
        f.write(result)


if __name__ == "__main__":
    main()
