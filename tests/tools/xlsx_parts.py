#!/usr/bin/python3
"""Prints the parts of an .xlsx package as JSON, {name: text}, for the tests to compare two
workbooks part by part: every part but docProps/core.xml, which holds the time of writing."""
import json
import sys
import zipfile


def main():
    with zipfile.ZipFile(sys.argv[1]) as package:
        parts = {name: package.read(name).decode("utf-8") for name in package.namelist()
                 if name != "docProps/core.xml"}
    json.dump(parts, sys.stdout, ensure_ascii=False, sort_keys=True)


if __name__ == "__main__":
    main()
