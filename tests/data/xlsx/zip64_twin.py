#!/usr/bin/env python3
"""Writes the ZIP64 twin of a zip archive: the same members, compressed bytes and checksums, with
every size and offset given in ZIP64 fields (the local headers' sizes and the directory records'
sizes and offsets saturated) and a ZIP64 end record whose locator the end record follows, its
count, size and offset saturated. Every member of the twin unpacks as in the plain archive.

    python3 zip64_twin.py calibration.xlsx calibration-zip64.xlsx
"""
import struct
import sys
import zipfile


def twin(source, target):
    with open(source, "rb") as f:
        data = f.read()
    out = bytearray()
    records = []
    with zipfile.ZipFile(source) as plain:
        for info in plain.infolist():
            name_length, extra_length = struct.unpack_from("<HH", data, info.header_offset + 26)
            start = info.header_offset + 30 + name_length + extra_length
            packed = data[start:start + info.compress_size]
            name = info.filename.encode("utf-8")
            offset = len(out)
            extra = struct.pack("<HHQQ", 0x0001, 16, info.file_size, info.compress_size)
            out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, info.flag_bits, info.compress_type,
                               *dos_time(info), info.CRC, 0xFFFFFFFF, 0xFFFFFFFF, len(name), len(extra))
            out += name + extra + packed
            records.append((info, name, offset))
    directory = len(out)
    for info, name, offset in records:
        extra = struct.pack("<HHQQQ", 0x0001, 24, info.file_size, info.compress_size, offset)
        out += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45, info.flag_bits, info.compress_type,
                           *dos_time(info), info.CRC, 0xFFFFFFFF, 0xFFFFFFFF, len(name), len(extra), 0, 0,
                           info.internal_attr, info.external_attr, 0xFFFFFFFF)
        out += name + extra
    size = len(out) - directory
    end64 = len(out)
    out += struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, len(records), len(records), size, directory)
    out += struct.pack("<IIQI", 0x07064B50, 0, end64, 1)
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
    with open(target, "wb") as f:
        f.write(out)
    with zipfile.ZipFile(source) as plain, zipfile.ZipFile(target) as wide:
        assert wide.testzip() is None
        assert [i.filename for i in wide.infolist()] == [i.filename for i in plain.infolist()]
        for info in plain.infolist():
            assert wide.read(info.filename) == plain.read(info.filename)


def dos_time(info):
    y, mo, d, h, mi, s = info.date_time
    return (h << 11) | (mi << 5) | (s // 2), ((y - 1980) << 9) | (mo << 5) | d


if __name__ == "__main__":
    twin(sys.argv[1], sys.argv[2])
