#!/usr/bin/env python3
"""Writes the seed inputs of corpus/<target>/ from frames and texts the tests use.

Each seed is laid out as the target's FuzzedDataProvider reads it: integers from the end,
bytes and strings from the front."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def crc16_modbus(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def frame(ftype, payload=b""):
    head = bytes([0x80, len(payload) + 3, ftype]) + payload
    return head + struct.pack(">H", crc16_modbus(head))


def pairs(*items):
    return b"".join(struct.pack(">HH", i, v) for i, v in items)


class seed:
    def __init__(self):
        self.front, self.back = b"", []

    def int8(self, v):
        self.back.append(v & 0xFF)
        return self

    def intn(self, v, n):  # an n-byte integer, most significant byte consumed first
        for k in range(n):
            self.back.append((v >> (8 * (n - 1 - k))) & 0xFF)
        return self

    def bytes(self, b):
        self.front += b
        return self

    def string(self, s):  # ConsumeRandomLengthString: a backslash and another byte end it
        self.front += s.replace(b"\\", b"\\\\") + b"\\x"
        return self

    def data(self):
        return self.front + bytes(reversed(self.back))


def write(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


TYPES = [0, 1, 3, 4, 6, 16, 17, 37, 46, 47, 56, 57, 58, 90, 91, 92, 93, 94, 96, 99, 106, 107,
         113, 114]

# Payloads the engine and transport tests send and receive.
identity_reply = b"\x00\xe0\x02\x30\x00QX-R90 FOH\x00"
read_answer = pairs(*[(i, i + 1) for i in range(100, 160)])
notify = pairs((1956, 0x0101))
wifi = bytes([3]) + b"Studio\x00" + frame(37, notify) + b"\x00FOH console network\x00"
kv_reset = b"CMD=RESET\nRESULT=OK"
kv_dev = b"DEVNAME=Stage left\nFW=1.2.3"
mode_name = bytes([3]) + b"Band A"
strip_name = bytes([12]) + b"Kick drum"
scene_read = bytes([2, 8, 0, 0]) + b"\x00\x10" * 8
media = bytes(range(14))
samples = [
    (0, identity_reply), (6, read_answer), (37, notify), (56, wifi), (57, kv_dev),
    (58, kv_reset), (4, mode_name), (46, strip_name), (90, scene_read), (113, media),
    (16, bytes([3])), (47, bytes([12])), (1, bytes([2])), (17, bytes([2])), (96, pairs((5, 1))),
]

# frame_extract: whole frames (bool 1) or a raw stream (bool 0) of (chunk, byte) pairs.
for n, (t, p) in enumerate(samples):
    s = seed().int8(1)
    for chunk in (7, 200):
        s.int8(TYPES.index(t)).int8(len(p)).bytes(p).int8(chunk)
    write("frame_extract", f"frames_{n:02d}", s.data())
raw = frame(6, read_answer) + frame(56, wifi) + b"\x00\x80\x05" + frame(58, kv_reset)
s = seed().int8(0)
for i, b in enumerate(raw):
    s.int8(64 if i % 50 else 1).int8(b)
write("frame_extract", "raw_hidden", s.data())

# pump: records of type, length, payload and control (ticks, batching).
for n, (t, p) in enumerate(samples):
    s = seed().int8(t).int8(len(p)).bytes(p).int8(1)
    s.int8(6).int8(len(read_answer)).bytes(read_answer).int8(0x85)
    s.int8(37).int8(len(notify)).bytes(notify).int8(3)
    write("pump", f"frames_{n:02d}", s.data())

# value_parse: kind by table index, stored, raw entry, id, a double, then the text.
texts = [b"-10", b"+3 dB", b"L 30%", b"r30", b"L=R", b"12.5", b"40 ms", b"1 : 4", b"85.3Hz",
         b"1.5k", b"2kHz", b"off", b"-inf", b"192.0.2.20", b"0", b"65535", b"  7 "]
for n, t in enumerate(texts):
    s = seed().int8(0).int8(n * 3).intn(0x1234, 2).int8(n & 1).intn(100 + n * 97, 2)
    s.int8(n & 1).intn(0x3FF0000000000000 + n, 8).bytes(t)
    write("value_parse", f"text_{n:02d}", s.data())

# kv: key, two command values, then the text.
kv_texts = [kv_reset, kv_dev, b"CMD=CHGPWD\nPWD=old one\nNEWPWD=new\r\n",
            b"WIFI_MODE=sta\nSTA_SSID=Studio\nSTA_KEY=secret\n", b" AP_KEY = x \r\nLANG=en\n\n=\nA"]
for n, t in enumerate(kv_texts):
    s = seed().string(b"PWD" if n % 2 else b"DEVNAME").string(b"Studio").string(b"pass word")
    write("kv", f"text_{n:02d}", s.bytes(t).data())

# preset_file: a raw file, and the current file with changed bytes and cut short.
write("preset_file", "raw", seed().int8(0).bytes(b"Factory\x00" * 4).data())
s = seed().int8(1).intn(8192 * 16, 3)
for at in (0, 8152, 8190, 8191, 8192 * 15 + 8191):
    s.intn(at, 3).int8(0x5A)
write("preset_file", "patched", s.data())
write("preset_file", "cut", seed().int8(1).intn(8192 * 3 + 17, 3).data())

# settings: buffer size, the language to write, the file.
files = [b"[app]\r\nLANG=en\r\n", b"[other]\nLANG=de\n[ APP ]\n lang = zh-cn \n",
         b"; comment\n[app]\nX=1\n", b"", b"[app\nLANG=\n[app]\r\nLANG=fr\r",
         b"[app]\nLAST_IP=192.0.2.9\n[osc]\nPORT=9000\nBIND=0.0.0.0\nALLOW=127.0.0.1,192.0.2.4\n"]
for n, f in enumerate(files):
    write("settings", f"file_{n:02d}", seed().int8(6 + n * 7).string(b"zh-cn").bytes(f).data())

# discovery: entries listed, source address, whether to fix the CRC, then the datagram.
for n, d in enumerate([frame(0, identity_reply), frame(0, b"\x00\xe0\x02\x30\x00unnamed\x00"),
                       frame(0, b"\x00\xe0\x02\x30\x00" + b"N" * 40), frame(0, b"\x00\xe0\x02"),
                       frame(6, read_answer[:40])]):
    s = seed().intn(n, 2).intn(0x7F000001, 4).int8(0).bytes(d)
    write("discovery", f"reply_{n:02d}", s.data())

# listing: one packet (bool 0), or a stream (bool 1) of data frames: claimed count, ten bytes,
# milliseconds to the next tick.
def listing(kind, item, flags, entry, name):
    body = bytes([kind]) + struct.pack(">H", item) + bytes([flags, 0]) + struct.pack(">I", entry)
    p = b"\xaa" + struct.pack(">H", 10 + len(name)) + body + name
    return p + bytes([sum(p) & 0xFF])


packets = [
    listing(1, 1, 0x01, 0x101, b"Song A.mp3"),
    listing(1, 2, 0xC1, 0x102, "Caf\u00e9 \u00c9t\u00e9.wav".encode("utf-16-le")),
    listing(1, 3, 0x80, 0x103, "\U0001f3b5 Live".encode("utf-16-le")),
    listing(2, 0, 0x40, 0, b""),
    listing(0, 7, 0x41, 0x200, b"Playing.flac"),
    b"\xaa\x00\x02\x01\xad",  # a length too short for the header, valid checksum
]
for n, p in enumerate(packets):
    write("listing", f"packet_{n:02d}", seed().int8(0).bytes(p).data())
walk = [listing(1, 1, 0x00, 0x10, b"Folder"), listing(1, 2, 0x41, 0x11, b"Last.mp3"),
        listing(1, 1, 0x41, 0x12, b"Inner.mp3"), listing(2, 0, 0x40, 0, b""),
        listing(1, 1, 0x01, 0x13, b"\xc9t\xe9" * 60)]
for n in range(3):
    stream = b"".join(walk[n:]) + b"\xaa\x01\x00\x01" + walk[0]
    s = seed().int8(1)
    for at in range(0, len(stream), 10):
        chunk = stream[at:at + 10]
        s.int8(len(chunk) if n != 2 or at % 30 else 11).bytes(chunk.ljust(10, b"\x00"))
        s.int8(20 + 40 * n)
    write("listing", f"stream_{n:02d}", s.data())
# scene_file: documents as they are exported and refused, and the exported one with changed
# bytes (ConsumeBool, kept length, then position and byte pairs).
def scene_doc(code=b"0xE002", kind=b"0x30", data=None, names=None, magic=None):
    if data is None:
        data = b"".join(b"%04X%04X" % (i, (i * 31) & 0xFFFF) for i in range(2619))
    if names is None:
        names = [b""] * 64
    magic = crc16_modbus(code + kind) if magic is None else magic
    text = b",".join(b'"' + n + b'"' for n in names)
    return (b'{"code":"' + code + b'","type":"' + kind + b'","magic":%d,"scenes":[{"num":3,'
            b'"name":"Sunday","text":[' % magic + text + b'],"data":"' + data +
            b'","magic":%d}]}' % crc16_modbus(data))

scene_texts = [scene_doc(), scene_doc(data=b"00480005"), scene_doc(code=b"0xE003"),
               scene_doc(magic=16162), scene_doc(names=[b"Lead vox", b"\\u6a21\\u5f0f"] + [b""] * 70),
               b'{"CODE":"0xe002","TYPE":"0x30","MAGIC":16161,"SCENES":[{}]}', b"{", b"[]"]
for n, t in enumerate(scene_texts):
    write("scene_file", f"text_{n:02d}", seed().int8(0).bytes(t).data())
s = seed().int8(1).intn(21680, 2)
for at in (2, 40, 100, 21000):
    s.intn(at, 2).int8(0x41)
write("scene_file", "patched", s.data())


# osc: locked or not, then datagrams as they come (raw, bool 0): length, bytes, ticks after.
def osc_string(s):
    return s + b"\0" * (4 - len(s) % 4)


def osc_message(path, types=b"", args=b""):
    return osc_string(path) + osc_string(b"," + types) + args


osc_messages = [
    osc_message(b"/ch/1/fader", b"f", struct.pack(">f", -10.0)),
    osc_message(b"/ch/1/fader", b"d", struct.pack(">d", 1e300)),
    osc_message(b"/ch/2/eq/1/freq", b"d", struct.pack(">d", float("-inf"))),
    osc_message(b"/ch/1/pan", b"d", struct.pack(">d", float("nan"))),
    osc_message(b"/main/mute", b"i", struct.pack(">i", 1)),
    osc_message(b"/param/2056", b"h", struct.pack(">q", 1 << 62)),
    osc_message(b"/mode/recall", b"i", struct.pack(">i", 3)),
    osc_message(b"/name/strip/1", b"s", osc_string(b"Kick")),
    osc_message(b"/mode/name/2", b"s", osc_string(b"Gala")),
    osc_message(b"/subscribe"),
    osc_message(b"/meters/layer/1", b"i", struct.pack(">i", 9001)),
    osc_message(b"/ch/1/fader"),
    b"#bundle\0" + bytes(8),
]
for locked in (0, 1):
    s = seed().int8(locked)
    for m in osc_messages:
        s.int8(0).intn(len(m), 2).bytes(m).int8(1)
    write("osc", f"messages_{locked}", s.data())
