#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_extract, fuzz_strip_tags, fuzz_reply_reader,
fuzz_ini and fuzz_card_values.

The texts of fuzz_extract, fuzz_strip_tags and fuzz_card_values are read by
fuzz/FuzzInput.h: a byte below 0xE0 stands for one of the target's pieces,
0xE0 followed by two bytes for any UTF-16 code unit (little-endian). Seeds spell whole texts unit by unit, so
they stay valid whatever the piece tables hold.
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
    # Also read whole as UTF-8: well-formed, overlong, surrogate, past U+10FFFF, cut short.
    "utf8-malformed": bytes(10) + "卡号：1😀".encode() + b"\xED\xA0\x80\xC0\xAF\xF4\x90\x80\x80"
                      b"\xE4\xBD" + b"a" * 40 + b"\xF0\x9F\x98",
}
for name, data in STRIP.items():
    write("fuzz_strip_tags", name, data)

# fuzz_reply_reader: limits selector (0: the product's limits, else small
# ones), line, header and body limit bytes, the number of split points and two
# bytes for each, then the bytes of the connection.
def reply_seed(small, cuts, data):
    head = bytes([1 if small else 0, 200, 200, 250, len(cuts)])
    head += b"".join(struct.pack("<H", c) for c in cuts)
    return head + data


CHUNKED = (b"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=GBK\r\n"
           b"Transfer-Encoding: chunked\r\n\r\n"
           b"5;ext=1\r\nhello\r\n1A\r\n" + b"x" * 26 + b"\r\n0\r\nTrailer: t\r\n\r\n")
LENGTH = (b"HTTP/1.1 200 OK\r\nContent-Length: 12\r\nConnection: close\r\n\r\n"
          b"<html>\xb7\xb5\xbb\xd8</html>")
REPLIES = {
    "chunked": reply_seed(True, [3, 40, 90], CHUNKED),
    "chunked-product-limits": reply_seed(False, [17], CHUNKED),
    "length": reply_seed(True, [20, 21], LENGTH),
    "length-cut-short": reply_seed(False, [], b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nshort"),
    "to-close": reply_seed(True, [], b"HTTP/1.1 200 OK\nContent-Type: text/plain\n\nall\r\nof it"),
    "multipart": reply_seed(True, [50], b"HTTP/1.1 200 OK\r\nContent-Type: multipart/mixed; "
                            b"boundary=\"b q\"\r\n\r\n--b q\r\n\r\nx\r\n--b q--\r\nafter"),
    "continue-then-200": reply_seed(True, [25], b"HTTP/1.1 100 Continue\r\nX: 1\r\n\r\n"
                                    b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"),
    "no-content": reply_seed(False, [], b"HTTP/1.1 204 No Content\r\nContent-Length: 3\r\n\r\nabc"),
    "redirect": reply_seed(False, [], b"HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n"),
    "chunk-size-overflow": reply_seed(True, [], b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked"
                                      b"\r\n\r\n10000000000000000\r\n"),
}
for name, data in REPLIES.items():
    write("fuzz_reply_reader", name, data)

# fuzz_ini: settings files damaged the ways files get damaged.
GBK_SECTION = "[软件参数]".encode("gbk")
GBK_KEY = "卡号".encode("gbk")
INI = {
    "zero-filled": b"\0" * 256,
    "zeros-after-key": "[软件参数]\r\n卡号=123\r\n".encode() + b"\0" * 64,
    "cut-inside-character": "[软件参数]\r\n卡号=123\r\n[其他]\r\n名=".encode() + b"\xE5\x90",
    "cut-inside-header": "[其他]\r\nx=1\r\n[软件参".encode(),
    "cr-cr-lf": "[软件参数]\r\r\n卡号=5\r\r\n[其他]\r\r\n".encode(),
    "utf16-bom-garbage": b"\xFF\xFE\x00\xD8\x41\x00\x0D\x00",
    "gbk-garbage-around": b"\xFF\x80\x00\x81\r\n" + GBK_SECTION + b"\r\n" + GBK_KEY + b"=5\r\n\xFE\x00\x9F",
}
for name, data in INI.items():
    write("fuzz_ini", name, data)

# fuzz_card_values: values and results as pages write them, and the shapes
# that must give null.
VALUES = {
    "result": "卡号：1\r\n卡内余额：12,345.67元\r\n卡有效截止：2024-02-29",
    "leading-dot": "卡内余额: .50元\r\n卡有效截止：2023-02-29",
    "negative-trailing-text": " -3.00 元（含押金） ",
    "date-before-amount": "卡内余额：（截至2024-06-01）5.00元",
    "date-as-amount": "2024-06-01 5.00元",
    "full-width": "卡内余额：１２．３４元\r\n卡有效截止：２０３０-１２-３１",
    "misplaced-separators": "1,23.00元\r\n卡内余额：1234,567\r\n卡内余额：5",
    "long": "9,999,999,999,999.99元\r\n卡内余额：0000000000000001元",
}
for name, text in VALUES.items():
    write("fuzz_card_values", name, units(text))
