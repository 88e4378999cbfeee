#!/usr/bin/env python3
"""Reads the JUnit report of a ctest run (ctest --output-junit) and prints test names, one a line.

  ctest-junit.py not-started REPORT   failed tests whose program printed nothing at all
  ctest-junit.py skipped REPORT       tests that ctest counted as skipped
  ctest-junit.py failed REPORT        every failed test
"""
import sys
import xml.etree.ElementTree as ElementTree


def cases(report):
    for case in ElementTree.parse(report).getroot().iter("testcase"):
        output = case.findtext("system-out") or ""
        yield case.get("name"), case.get("status"), case.find("skipped") is not None, output


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    kind, report = sys.argv[1], sys.argv[2]
    for name, status, skipped, output in cases(report):
        failed = status == "fail"
        if kind == "failed" and failed:
            print(name)
        elif kind == "not-started" and failed and not output.strip():
            print(name)
        elif kind == "skipped" and skipped and not failed:
            print(name)


if __name__ == "__main__":
    main()
