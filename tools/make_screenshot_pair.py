#!/usr/bin/env python3
"""Write a main document that has drifted from the example rider, for the window's pictures.

The copy of examples/main.docx gets three untracked edits, two of them where the rider's changes
stand, so that a transfer of the example rider into it has items to review and untracked
differences to warn about.

    python3 tools/make_screenshot_pair.py OUT_FOLDER     # writes OUT_FOLDER/main.docx
"""
import os
import sys
import zipfile

EDITS = [
    ("meet or exceed the service levels", "meet or surpass the service levels"),
    ("shall pay each valid invoice within 30 days", "shall pay each valid invoice within thirty days"),
    ("businesses in the logistics sector", "businesses in the transport sector"),
]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    source = os.path.join(os.path.dirname(__file__), "..", "examples", "main.docx")
    partial = os.path.join(out, "main.docx.partial")
    with zipfile.ZipFile(source) as zin, zipfile.ZipFile(partial, "w") as zout:
        for info in zin.infolist():
            data = zin.read(info.filename)
            if info.filename == "word/document.xml":
                text = data.decode("utf-8")
                for old, new in EDITS:
                    if old not in text:
                        sys.exit("make_screenshot_pair: the example no longer holds %r" % old)
                    text = text.replace(old, new, 1)
                data = text.encode("utf-8")
            zout.writestr(info, data)
    os.replace(partial, os.path.join(out, "main.docx"))


if __name__ == "__main__":
    main()
