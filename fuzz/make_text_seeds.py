#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_extract and fuzz_strip_tags.

Their inputs are bytes read by fuzz/FuzzInput.h: a byte below 0xE0 stands for
one of the target's pieces, 0xE0 followed by two bytes for any UTF-16 code
unit (little-endian). Seeds spell whole texts unit by unit, so they stay valid
whatever the piece tables hold.
"""
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent / "corpus"


def units(text):
    """Each UTF-16 code unit of text as 0xE0 and the unit, little-endian."""
    data = text.encode("utf-16-le", "surrogatepass")
    out = bytearray()
    for i in range(0, len(data), 2):
        out += b"\xE0" + data[i:i + 2]
    return bytes(out)


def write(target, name, data):
    folder = ROOT / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


WORKED = ("<form></form><table><tr><td bgcolor='#E4F2F3'>卡号：0001<br>卡内余额：12.34<br>"
          "卡有效截止：2030-12-31</td></tr></table><br><a>返回首页</a>")
PAGES = {
    "worked-example": WORKED,
    "full-page": "<html><head><meta charset='gbk'><title>查询</title></head><body>\r\n"
                 "<form action='qryCard.do' method='get'><input name='cardno'></form>\r\n"
                 "<table><tr><td bgcolor='#E4F2F3'>卡号：6217000012345678<br>\r\n"
                 "卡内余额：56.70元<br>\r\n卡有效截止：2031-06-30</td></tr></table><br>\r\n"
                 "<a href='/'>返回首页</a></body></html>",
    "no-home-link": "<form></form><td bgcolor='#E4F2F3'>卡号：1</td></tr></table><br>.",
    "no-form-end": "bgcolor='#E4F2F3'>卡号：1</td></tr></table><br>返回首页",
    "record-start-missing": "返回首页</form><b>x</b></td></tr></table><br>.",
    "open-tag-after-removal": "返回首页</form>bgcolor='#E4F2F3'>卡号：1</td><td bgcolor='#E4F2F3'>"
                              "卡内余额x</td></tr></table><br>.",
    "surrogates-nul": "返回首页<form></form>bgcolor='#E4F2F3'>卡号：\U0001F600\udc00\x00"
                      "卡内余额\ud83d</td></tr></table><br>.",
}

for name, page in PAGES.items():
    write("fuzz_extract", name, units(page))

# fuzz_strip_tags: search start, cut start and cut count (two bytes each),
# needle position and length, replacement position, engine error, then text.
def strip_seed(frm, start, count, needle_at, needle_len, new_at, fail, text):
    head = b"".join(struct.pack("<H", v) for v in (frm, start, count))
    return head + bytes([needle_at, needle_len, new_at, fail]) + units(text)


STRIP = {
    "tags": strip_seed(3, 2, 9, 1, 3, 2, 7, "a<b>c<i>d</i>e"),
    "line-breaks": strip_seed(1, 1, 40, 0, 2, 4, 1, "a<\nb>c<i>d<\r\n<x><\u2028y>z<b\r\nc>"),
    "nested-unclosed": strip_seed(9, 0, 100, 2, 1, 0, 3, "a<b<i>x>e x<y <b>z x<y z x<"),
    "angles": strip_seed(2, 5, 4, 1, 2, 3, 2, "a<>b<>>c<<>d<>>e a<>"),
    "surrogates": strip_seed(4, 3, 3, 0, 1, 1, 0,
                             "<\U0001F600>x\ud800y<\udfff>\udc00\ud83d<b>\x00<\x00>z"),
    "extremes": bytes([0xFF, 0xFE, 0xFD, 0, 4, 5, 6]) + units("<a<a<a>卡内余额<b>"),
}
for name, data in STRIP.items():
    write("fuzz_strip_tags", name, data)
