#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/.

The seeds are the cases of the test suite's fixtures, laid out as each
target reads its input (see the comment at the top of every fuzz/*.cpp).
Run it from anywhere; it replaces the seeds it makes and leaves any other
file in a corpus folder (findings kept as seeds) alone.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SEP = b"\x1e\x1e"


def put(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def parts(*items):
    out = []
    for i in items:
        out.append(i.encode("latin-1") if isinstance(i, str) else i)
    return SEP.join(out)


# ---------------------------------------------------------------- drop file

def dropfile(xtrns=(), last=None, eol="\r\n", final_eol=True, **lines):
    """A drop file as the BBS writes it, directories relative to the node."""
    head = [
        "Test Caller", "Pelvane Test BBS", "The Sysop", "The Guru",
        "../ctrl/", "../data/", "4", "2", "3600", "Y", "24", "0", "50", "",
        "01/01/70", "M", "2", "555-555-5555", "0", "0", "0", "0", "N", "N",
        "", "", "", "", "", "", "0", str(len(xtrns)),
    ]
    tail = [
        "", "", "", "", "0", "", "", "", "", "", "0", "Test Real Name", "0",
        "../exec/", "../text/", "temp/", "PELVTEST", "",
    ]
    all_lines = head + list(xtrns) + tail
    for number, text in lines.items():
        all_lines[int(number[1:]) - 1] = text
    if last is not None:
        all_lines = all_lines[:last]
    text = eol.join(all_lines)
    if final_eol and all_lines:
        text += eol
    return text


def drop_seed(name, flags, text, intrsbbs="", names=""):
    put("dropfile", name, bytes([flags]) + parts(text, intrsbbs, names))


def dropfile_seeds():
    drop_seed("plain", 0, dropfile())
    full = dropfile(
        xtrns=("Chess  ", "Pelvane", ""),
        l1="Alice Caller", l2="Test System", l3="Sy Sop", l4="Guru",
        l9="1234", l11="25", l12="100000", l13="90", l15="12/31/69",
        l16="F", l17="12", l18="123-456-7890", l19="2", l20="5", l21="3f8",
        l22="38400", l24="Y", l25="ATZ", l26="AT&F", l27="ATH", l28="ATDT",
        l29="ATH1", l30="ATA", l31="1193046", l36="AB", l37="C", l38="T",
        l39="C", l40="2a3b4c5d", l41="1 Main St", l42="Springfield",
        l43="12345", l44="X", l45="YZ", l46="3", l47="Alice Real",
        l48="14400", l52="TESTSYS", l53="1a")
    drop_seed("full-profile", 0, full)
    drop_seed("upper-case-with-intrsbbs", 5, dropfile(l10="M"), "1193046\r\n")
    drop_seed("ends-after-required-lines", 0, dropfile(last=37))
    drop_seed("ends-before-exec-line", 0, dropfile(last=45))
    drop_seed("ends-early-in-required-lines", 0, dropfile(last=12))
    drop_seed("blank-exec-and-dos-temp", 0, dropfile(l46="", l48="D:TEMP"))
    drop_seed("temp-relative", 0, dropfile(l48="TMP"))
    drop_seed("long-data-dir", 0, dropfile(l6="/abcdefghi/abcdefghi/abcdefghi/abcdefghi/abcdefghi"))
    drop_seed("node-misc-between-blanks", 0, dropfile(l50=" 8000 "))
    drop_seed("node-misc-long", 0, dropfile(l50="12345"))
    drop_seed("bare-lf-no-final", 0, dropfile(eol="\n", final_eol=False))
    drop_seed("long-lines", 0, dropfile(l1="N" * 200, l5="../ctrl/" + "x" * 120, l25="A" * 90))
    drop_seed("tabs-and-etx", 0, dropfile(l1="Name\twith tab", l2="Board\x03\x03\x03"))
    drop_seed("program-table", 0, dropfile(xtrns=["Game %d " % i for i in range(40)]))
    drop_seed("names-30", 2, dropfile(), "", "Test Caller".ljust(30, "\x03") + "\r\n")
    drop_seed("names-short", 2, dropfile(), "", "Bob")
    drop_seed("ctrl-z-inside", 0, dropfile(l3="Sy\x1aSop"))
    drop_seed("intrsbbs-empty", 1, dropfile(), "")
    drop_seed("long-node-dir", 8, dropfile(l5="./../ctrl/", l6="./../data/" + "d" * 60, l47="./" + "t" * 70))


# ---------------------------------------------------------------- user names

def names_file(names, length):
    return "".join(n.ljust(length, "\x03") + "\r\n" for n in names)


def username_seeds():
    users = ["Alice Able", "Bob Baker", "", "Carol Cole"]
    put("username", "records-25", b"\x00\x03\x00" + names_file(users, 25).encode())
    put("username", "records-30", b"\x01\x03\x00" + names_file(users, 30).encode())
    put("username", "cut-last-record", b"\x00\x02\x00" + names_file(users, 25).encode()[:40])
    put("username", "name-of-25", b"\x00\x01\x00" + names_file(["X" * 25], 25).encode())
    put("username", "number-zero", b"\x00\x00\x00" + names_file(users, 25).encode())
    put("username", "high-number", b"\x01\xff\xff" + names_file(users, 30).encode())


# ---------------------------------------------------------------- configuration

EDITOR_FILE = (
    "SysopName No Name\r\nSystemName Unknown Board\r\nInternetOption None\r\n"
    "TimeZone TZ=CST6EDT\r\nc_sen \x01g\r\nc_ndt \x01g\x01h\r\nc_bord \x01b\x01h\r\n"
    "c_head \x01c\x01h\r\nc_num \x01w\x01h\r\nc_adds \x01m\x01h\r\nc_input \x01y\x01h\r\n"
    "c_info \x01c\r\nc_empt \x01k\x01h\r\nint_add NONE\r\nfido_add NONE\r\nqwk_add NONE\r\n"
    "RealNames FALSE\r\n;DisableLogging\r\n")


def config_seeds():
    door = {
        "editor-file": EDITOR_FILE,
        "blanks-and-case": "  \tinternetOption  \t gate@host.example  uucp \t \r\n  timezone     TZ=EST5EDT   \r\n",
        "comments": ";DisableLogging\r\n\r\n \t \r\n   ; note\r\nc_head \x01c\x01h;cyan\r\n",
        "tab-value": "c_sen\t\x01r\r\nRealNames true\r\nRealNames Yes\r\n",
        "cr-nul-ctrl-z": "A 1\rB 2\r\nC va\x00lue\r\nc_num \x01r\r\n\x1aB 2\r\n",
        "long-keyword": "x" * 40 + " v\r\n" + "TimeZoneTimeZoneTimeZoneTimeZoneTimeZone TZ=X\r\n",
        "long-line": "K " + "x" * 300 + "\r\nc_info \x01r\r\nTimeZone " + "z" * 100 + "\r\n",
        "long-values": "c_bord " + "b" * 40 + "\r\nint_add " + "d" * 60 + "\r\nTimeZone TZ=ABCDEFGHIJKLMNOP\r\n",
        "kit-keywords": (
            "Node 3\r\nBBSDir /bbs/node3\r\nDoorDir .\r\nLogFileName door.log\r\nDisableLogging\r\n"
            "SundayPagingHours 8:15 12:00\r\nMondayPagingHours 8:15 12:00\r\nTuesdayPagingHours 8.15,20\r\n"
            "WednesdayPagingHours 0 23:59\r\nThursdayPagingHours 9 17\r\nFridayPagingHours 1:2:3 4\r\n"
            "SaturdayPagingHours ;\r\nMaximumDoorTime 60\r\nSysopName The Sysop\r\nSystemName The BBS\r\n"
            "SwappingDisable\r\nSwappingDir /tmp\r\nSwappingNoEMS\r\nLockedBPS 38400\r\nSerialPort 2\r\n"
            "CustomFileName door.sys\r\nCustomFileLine UserName\r\nCustomFileLine NoSuchLine\r\n"
            "InactivityTimeout -5\r\nPageDuration 10\r\nChatUserColour bright yellow on blue\r\n"
            "ChatSysopColour dark cyan\r\nFileListTitleColour flashing red white\r\nPersonality Standard\r\n"
            "NoFossil\r\nPortAddress 3F8\r\nPortIRQ 4\r\nReceiveBuffer 2048\r\nTransmitBuffer 1024\r\n"
            "PagePromptColour grey\r\nLocalMode\r\nPopupMenuTitleColour brown\r\nNoFIFO\r\nFIFOTriggerSize 8\r\n"),
        "mixed-case-keys": "C_ADDS \x01y\r\nINT_ADD bbs.example\r\nFido_Add 1:2/3\r\nqwk_ADD MYBBS\r\nRealNames TRUEX\r\n",
    }
    for name, text in door.items():
        put("config_door", name, text)

    big = "w" * 300
    editor = {
        "defaults": (EDITOR_FILE, ""),
        "empty": ("", ""),
        "by-position": ("c_sen \x01r\r\nSysopName Dana\r\n" + EDITOR_FILE, ""),
        "long-lines": ("SysopName " + big + "\r\nSystemName " + big + "\r\n" + " " * 300 + "x\r\n", ""),
        "nul-and-blank-lines": ("SysopName Da\x00na\r\n\x00\r\nInternetOption x\r\n\r\n  \r\nTimeZone\r\n", ""),
        "realnames-true": ("\n" * 16 + "RealNames TRUE\r\nDisableLogging\r\n", ""),
        "ctrl-z": ("SysopName Dana\r\n\x1aSystemName Board\r\n", ""),
        "edit-items": (EDITOR_FILE, "AJane Doe\rBMy Board\rDSUUCP\rETZ=EST5EDT\rFJG gate.example\r"
                                    "H1:2/3\rIMYBBS\r"),
        "edit-colours": (EDITOR_FILE, "KA\x01r\x01h\rB\x01y\rC \x01b\rI\x01k\x01h\rQ"),
        "typed-blanks": (EDITOR_FILE, "A   lead\rD\t\rG\x08\x08x\r"),
        "leave-then-keys": (EDITOR_FILE, "QNA"),
    }
    for name, (text, keys) in editor.items():
        put("config_editor", name, parts(text, keys))


# ---------------------------------------------------------------- books

def book_seed(name, flags, user, caller, book="", address_dat="", edits=""):
    put("book", name, bytes([flags, user]) + parts(caller, book, address_dat, edits))


def book_seeds():
    j = "JOHN DOE"
    book_seed("plain", 1, 12, j, j + "\r\na@b\r\nnote a\r\nc@d\r\nnote c\r\n",
              edits="Ab@c\tnew\nAA@B\tdup\nD\x01p\nE\x00next@x\tedited\n")
    book_seed("bare-lf", 1, 12, j, j + "\na@b\nnote a\n", edits="Az@z\t\n")
    book_seed("blank-lines", 1, 12, j, j + "\r\n\r\n  \r\n\t\r\na@b\r\n\r\n   \r\nnote a\r\n\r\n")
    book_seed("blanks-kept-at-end", 1, 12, j, j + "\r\n   a@b  \r\n\t note  \r\n")
    book_seed("last-note-missing", 1, 12, j, j + "\r\na@b\r\nn\r\nlast@x\r\n", edits="D\x00\n")
    book_seed("cr-nul-ctrl-z", 1, 12, j, "JO\rHN DOE\r\r\na\r@b\r\nno\rte\r\n\x00\x1ac@d\r\nlost\r\n")
    book_seed("out-of-order", 1, 12, j, j + "\r\nz\r\n1\r\na\r\n2\r\nA\r\n3\r\n", edits="Am\tx\nD\x02\n")
    book_seed("long-lines", 1, 12, j, j + "\r\n" + "x" * 200 + "\r\n" + "n" * 60 + "\r\nb@c\r\nn2\r\n")
    book_seed("other-owner", 1, 12, j, "MARY ROE\r\na\r\nb\r\n")
    book_seed("other-case-owner", 9, 12, j, "john Doe\r\nkept@bbs\r\nkept note\r\n")
    book_seed("new-with-address-dat", 2, 12, j, address_dat="one@bbs\nfirst\r\ntwo@bbs\nsecond\n\n\ntail\x00nul\x1a\n")
    book_seed("new-builtin-none", 4, 12, j)
    book_seed("new-builtin-two", 0, 1, "Test Caller", edits="Ajo@x.example\tJo\nA_last@bbs\tu\nAZeta@bbs\t\n")
    book_seed("edits", 1, 3, "Carol", "Carol\r\nalpha@x\r\na\r\nbravo@x\r\nb\r\ncharlie@x\r\nc\r\n",
              edits="E\x01pzulu@x\tmoved\nE\x00Alpha@x\tdup\nD\x05p\nA\x82lan@bbs\thigh\nA  lead@x\tblank note\n"
                    "A" + " " * 40 + "\tblanks\nA" + "q" * 90 + "\t" + "r" * 50 + "\n")
    book_seed("empty-name", 1, 5, "", "\r\nonly@x\r\nnote\r\n")
    # Found: typed blanks in front of an address or a note did not survive
    # the book file, and "  a@x" beside "a@x" came back as a duplicate.
    book_seed("found-blanks-in-front", 1, 3, "Carol", "Carol\r\nlead@x\r\na\r\n",
              edits="A  lead@x\tdup\nAnext@x\t   note\n")


def converter_seeds():
    seeds = {
        "two-users": ("JOHN DOE\r\na@b\r\nc@d\r\n", "MARY ROE\nx@y\n"),
        "name-only": ("JOHN DOE\r\n", ""),
        "empty": ("", "Name\r\n"),
        "blank-lines": ("JOHN DOE\r\n\r\n   \r\n\ta@b\r\n\r\nc@d  \r\n", ""),
        "long-lines": ("N" * 40 + "\r\n" + "a" * 100 + "\r\nb@c\r\n", ""),
        "cr-nul-ctrl-z": ("JO\rHN\r\na\x00@b\r\nc@d\r\n\x1ae@f\r\n", "\x00\x00x\n"),
        "no-line-end": ("JOHN DOE\na@b", "lonely"),
        "unsorted": ("J\r\nz@z\r\na@a\r\nA@A\r\n", ""),
    }
    for name, (u0, u1) in seeds.items():
        put("converter", name, parts(u0, u1))


# ---------------------------------------------------------------- messages and nodes

def message_seeds():
    one = "\a\x01_\x01w\x01hNode  3: \x01gAlice Able\x01n\x01g sent you a message:\r\n\x01w\x01h\x014Hello there\x01n\r\n"
    seeds = {
        "both-through-nodesync": (bytes([3, 0, 2, 0]), "\x01c\x01hA message for you\x01n\r\n", one),
        "both-direct-ansi": (bytes([3, 1, 1, 0]), "user text\r\n", one + one),
        "interrupt": (bytes([7, 10, 2, 0]), "bye\r\n", "node\r\n"),
        "codes-pause-sync": (bytes([3, 0, 0, 0]), "a\x01Pb\x01Sc\x01,d\x01Le\x01\x00", "\x01S\x01P" + "x" * 600),
        "largest": (bytes([1, 0, 4, 0]), "", ""),
        "one-over": (bytes([1, 0, 6, 2]), "", ""),
        "empty-with-flag": (bytes([1, 0, 2, 0]), "", ""),
        "nul-bytes": (bytes([2, 0, 0, 0]), "", "before\x00after\r\n\x00"),
    }
    for name, (head, user, node) in seeds.items():
        put("messages", name, head + parts(user, node))


def record(status=0, errors=0, activity=0, caller=0, rate=0, flags=0, detail=0, extra=0):
    return (bytes([status, errors, activity]) + caller.to_bytes(2, "little") + rate.to_bytes(2, "little")
            + flags.to_bytes(2, "little") + detail.to_bytes(2, "little") + extra.to_bytes(4, "little"))


def node_seeds():
    names = "Chess\nPelvane\n"
    cases = {
        "idle-flags": (50, 1, record(0, flags=0x0002)),
        "in-use-external": (50, 3, record(3, activity=8, caller=1, detail=2)),
        "external-past-table": (50, 3, record(3, activity=8, caller=1, detail=3)),
        "quiet-for-sysop": (90, 4, record(4, activity=1, caller=2, flags=0x03C5, errors=3)),
        "download-eta": (90, 1, record(3, activity=11, caller=3, rate=2400, detail=750)),
        "chat-channel": (50, 2, record(3, activity=17, caller=1, detail=0x0105)),
        "new-user": (50, 1, record(2, rate=9600)),
        "event-wait": (50, 1, record(9, detail=3)),
        "unknown-activity": (90, 1, record(3, activity=30, caller=9, flags=0x0839, errors=1)),
        "anonymous": (50, 1, record(3, activity=16, caller=1, flags=0x0001)),
    }
    table = (record(3, caller=1) + record(3, caller=2, flags=0x0800) + record(4, caller=3, activity=2)
             + record(3, caller=4, flags=0x0010))
    for i, (name, (level, number, rec)) in enumerate(cases.items()):
        misc = 4 | (8 if i % 2 else 0) | (16 if i % 3 else 0)
        put("nodestatus", name, bytes([level, number, misc]) + parts(rec, names, table, "The Sysop", "The Guru"))
    put("nodestatus", "codes-in-names", bytes([50, 1, 0x1c])
        + parts(record(3, activity=8, caller=1, detail=1), "\x01r\x01hRed\x01S\x01]Game\n", table,
                "Sy\x01Pop", "Gu\x01Lru"))
    put("nodestatus", "short-file", bytes([90, 6, 0x0e]) + parts(record(5), names, table[:20], "", ""))

    # The Ctrl-P dialog: keys, then the resulting files are checked.
    others = record(3, caller=1) + record(3, caller=2) + record(3, caller=3) + record(4, caller=1)
    dialog = {
        "send-one": (50, 3, 0, others, "\x10" "1Hello node one\r"),
        "send-all": (50, 3, 0, others, "\x10" "AHello all\r"),
        "sysop-all-and-idle": (90, 5, 0, others, "\x10" "AOp notice\r\x10" "5\r\x10" "4Quiet\r"),
        "quit-and-default": (50, 3, 3, others, "\x10Q\x10\rDefault target\r"),
        "own-node": (50, 3, 0, others, "\x10" "2"),
        "no-paging": (50, 3, 0, record(3, caller=1, flags=0x0011) + others[15:], "\x10" "1\x10" "A\x15x\r"),
        "restricted": (50, 11, 0, others, "\x10" "1Hi\r"),
        "hot-keys-nested": (50, 3 | 16, 0, others, "\x10\x15\x15" "1Nested \x15\x10line\x08\x08ok\r\x03"),
        "long-line": (50, 3, 1, others, "\x10\r" + "m" * 80 + "\r"),
    }
    for name, (level, misc, last, recs, keys) in dialog.items():
        put("nodemsg_keys", name, bytes([level, misc, last]) + parts(recs, keys))


# ---------------------------------------------------------------- text and keys

def text_and_key_seeds():
    texts = {
        "colours": (2, 24, "\x01n\x01c\x01hBright cyan \x01r\x01i\x014on blue\x01-\x01_\x01n plain\r\n"),
        "codes-mono": (1, 24, "\x01w\x01h\x011\x01y\x01>\x01<\x01[\x01]\x01A\x01\x80\x01\xff\x01Zgone"),
        "plain-moves": (0, 24, "col\x01\x85x\x01>\x01Lcleared\x0cff\x08\x01Q\x01,\x01;\x01."),
        "paging": (2, 5, "line\r\n" * 12 + "\x01P\x01Lz"),
        "tiny-screen": (0, 1, "a\nb\nc\n\x01P"),
        "lone-code": (1, 24, "text\x01"),
        "long-line": (2, 24, "x" * 700 + "\x01h" + "y" * 100),
    }
    for name, (misc, rows, text) in texts.items():
        put("attrtext", name, bytes([misc, rows]) + text.encode("latin-1"))

    K_LINE, K_MSGTEXT, K_WORDWRAP, K_WORDCAPS, K_PRESET = 0x40, 0x10, 0x08, 0x02, 0x80
    K_EXITEMPTY, K_AUTOCLEAR, K_UPPER, K_DIGITS, K_NOLINEEND = 0x100, 0x800, 0x01, 0x04, 0x200
    lines = {
        "line-field": (1, K_LINE, 35, 0, "hello\r"),
        "insert-mode": (1, 0, 70, 0, "abc\x1d\x1d\x1fX\x1f\r"),
        "word-delete": (2, 0, 70, 0, "one two\x17\x17\r"),
        "tabs": (0, 0, 10, 0, "\t\tab\t\t\r"),
        "word-caps": (1, K_WORDCAPS, 40, 0, "mary-ann o'neil\r"),
        "digits": (1, K_DIGITS, 3, 0, "a1b2c34\r"),
        "word-wrap": (1, K_WORDWRAP, 10, 0, "hello world\r"),
        "wrap-no-space": (0, K_WORDWRAP, 10, 0, "abcdefghijk\r"),
        "msgtext-codes": (2, K_MSGTEXT | K_LINE, 30, 0, "\x01rred\x07\x01\x01x\r"),
        "preset-autoclear": (1, K_PRESET | K_AUTOCLEAR, 20, 1, "x\r"),
        "preset-edit": (1, K_PRESET, 20, 1, "\x02\x0e\x05\x1c\x06\x7f\x04\x19\r"),
        "centre": (1, K_LINE, 40, 0, "mid\x16"),
        "escapes": (1, 0, 70, 0, "ab\x1b[D\x1b[C\x1b[1;5A\x1bOx\x1bq\x12\x18\r"),
        "exit-empty": (0, K_EXITEMPTY, 20, 0, "a\x08"),
        "abort": (1, K_NOLINEEND, 20, 0, "partial\x03"),
        "hot-keys": (1, K_LINE, 70, 0, "half\x15way\x10\x1e\r"),
        "upper-full": (1, K_UPPER, 81, 0, "q" * 90 + "\r"),
        "answers-and-long-sequences": (1, K_LINE, 70, 0, "a\x1b[?62;1;2;6;7;8;9;15;22c\x1b[5 q\x1bOP\x1bO2P"
                                       "\x1b[" + "1" * 300 + "Yb\x1b[6~c\x7f\x1b[12\x01d\r"),
    }
    lines["wrap-into-shorter"] = (1, K_WORDWRAP, 40, 0x0a, "a" * 30 + " " + "b" * 9 + "cdefgh\r")
    for name, (misc, mode, maxlen, preset, keys) in lines.items():
        second = preset >> 1 or maxlen   # the second call's length, the same unless given
        put("getstr_keys", name, bytes([misc, mode & 0xff, mode >> 8, maxlen, (preset & 1) | (second << 1)])
            + keys.encode("latin-1"))

    menus = {
        "menu": (1, -1, "BMAEDOQH123456789", "xb7\r"),
        "node-prompt": (0, 5, "QA", "3a06\r"),
        "twenty": (1, 20, "QA", "25\x080\r2\r"),
        "no-numbers": (0, 0, "YN", "5\ry"),
        "high-keys": (1, 200, "Q", "\xe4\x85" "19\x08\x089\r\x03q"),
        "long-sequences": (1, -1, "BMAEDOQH123456789", "\x1b[?62;1;2;6;7;8;9;15;22c\x1b[" + "1" * 1000 + "Y"
                           "\x1b[6~\x1bOP\x1b\x03\x1b[1\x1bq"),
    }
    for name, (misc, maximum, keyset, keys) in menus.items():
        m = maximum & 0xffff
        put("getkeys_keys", name, bytes([misc, m & 0xff, m >> 8, len(keyset)]) + (keyset + keys).encode("latin-1"))


def handoff_seeds():
    seeds = {
        "quit": (0, "quit", "gate@uucp.example"),
        "plain-fidonet": (0, "Jo Ann@1:2/3", "gate@uucp.example"),
        "gateway": (0, "user@example.com", "gate@uucp.example"),
        "gateway-file": (1, "user@example.com", "gate@uucp.example"),
        "suucp-file-lower": (3, "user@example.com", "SUUCP"),
        "none": (0, "user@example.com", "none"),
        "qwk-no-dot-after-at": (0, "Username@BBSID", "gate@uucp.example"),
        "dot-before-at": (0, "first.last@host", ""),
        "quotes-and-backslashes": (0, 'a"b\\c\\"@x.y', 'g"w\\@z.q'),
        "control-bytes": (1, "\x01h\x07\x1b[2J\x7f@\xe4.x", "\t gate"),
        "longest": (0, "x" * 70 + "@a.b", "y" * 24),
    }
    for name, (flags, address, option) in seeds.items():
        put("handoff", name, bytes([flags]) + parts(address, option))


def screen_seeds():
    book = "".join("addr%02d@bbs.example\r\nnote %d\r\n" % (i, i) for i in range(12))
    seeds = {
        "quit": (1, 24, book, "Q", "Bob Real"),
        "page-and-pick": (1, 24, book, "MM\rB7", "Bob Real"),
        "add-two": (0, 24, book, "Anew@x.example\rfirst\rYdup@x\r\rN" "Q", ""),
        "add-duplicate": (1, 24, book, "Aaddr03@BBS.example\rdup\r N" "Q", ""),
        "edit-first-of-page": (1, 24, book, "MMBE1Yzz@last\rmoved\rQ", ""),
        "edit-to-duplicate": (1, 24, book, "E2Yaddr05@bbs.example\rx\rQ", ""),
        "edit-blank": (0, 24, book, "E3Y\rQ", ""),
        "delete-last-of-book": (1, 24, book, "MD3YD1YQ", ""),
        "delete-all-of-a-page": (1, 24, book, "D1YD1YD1YD1YD1YD1YD1YD1YD1YD1YD1YD1YD1Y1", ""),
        "empty-book-picks": (0, 24, "", "E1D1" "5" "Q", ""),
        "help-real-names": (3, 24, book, "H Q", "  John  Q   Public "),
        "help-blank-real-name": (1, 24, book, "H Q", "   "),
        "other-add": (5, 24, book, "Ouser@example.com\rYvia other\r", ""),
        "other-blank": (1, 24, book, "O\rO  quit\rN", ""),
        "short-screen": (1, 3, book, " " * 40 + "H" + " " * 20 + "Q", ""),
        "hot-keys": (1, 24, book, "\x15\x10Q\x10" "1hi\rAa\x15b\r\x03Q", ""),
        "ctrl-c-everywhere": (1, 24, book, "\x03A\x03E\x03D\x03\x03O\x03Q", ""),
        "keys-run-out": (1, 24, book, "Aunfinished", ""),
        "no-system-addresses": (9, 24, book, "AH Q", ""),
        "terminal-answers": (1, 24, book, "\x1b[?62;1;2;6;7;8;9;15;22cD1\x1b[" + "1" * 20 + "Y\r"
                             "Ab\x1b[?25h\x1b[5 q\x1bOPx\x7f@y\rn\x1b[24;80R\rN\x1b[6~Q", ""),
    }
    for name, (flags, rows, bk, keys, real) in seeds.items():
        put("screen_keys", name, bytes([flags, rows]) + parts(bk, keys, real))


def import_seeds():
    """The import forms of tests/pelvadm/import_forms_test.cpp and their broken kinds."""
    vcard = {
        "v40": "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nEMAIL:ann@example.org\r\nNOTE:a\\, b\r\nEND:VCARD\r\n",
        "v21-qp": "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FC=\r\nrgen\r\n"
                  "EMAIL;INTERNET:j@example.org\r\nNOTE;ENCODING=QUOTED-PRINTABLE:Caf=C3=A9=\r\n owner\r\nEND:VCARD\r\n",
        "lower-bom": "\xef\xbb\xbfbegin:vcard\r\nfn:Jo\r\nemail;type=INTERNET:jo@example.org\r\nend:vcard\r\n",
        "no-end": "BEGIN:VCARD\r\nEMAIL:cut@example.org\r\nBEGIN:VCARD\r\nEMAIL:ok@example.org\r\nEND:VCARD\r\n",
        "agent": "BEGIN:VCARD\r\nEMAIL:boss@x.example\r\nAGENT:\r\nBEGIN:VCARD\r\nEMAIL:a@x.example\r\nEND:VCARD\r\n"
                 "END:VCARD\r\n",
        "folded": "BEGIN:VCARD\r\nEMAIL:fold\r\n @example.org\r\nNOTE:long\r\n\tnote\r\nEND:VCARD\r\n",
        "nested": "BEGIN:VCARD\r\n" * 20 + "EMAIL:deep@x.example\r\n" + "END:VCARD\r\n" * 20,
    }
    for name, data in vcard.items():
        put("import_vcard", name, data)
    csv = {
        "thunderbird": "First Name,Last Name,Display Name,Primary Email,Secondary Email,Notes\r\n"
                       "Ann,Lee,Ann Lee,ann@example.org,al@work.example,met\r\n",
        "webmail": "\"First Name\",\"Last Name\",\"E-mail Address\",\"Notes\"\r\n\"Cy\",\"Dahl\",\"cy@x.example\",\"a, b\"\r\n",
        "semicolon-bom": "\xef\xbb\xbfName;E-mail;Notes\r\nFay;fay@x.example;\"a; b\"\r\n",
        "tabs": "email\tname\nGus@x.example\tGus\n",
        "abook": "\"Ida \"Bee\" Jones\",\"ida@x.example,i2@x.example\",\"\",\"likes \"jazz\", a lot\",\"\"\n",
        "broken-quote": "name,email\n\"Kim,kim@x.example\nLou,lou@x.example\n",
        "guarded": "\"'=x\",\"'=x@y.example\",\"\",\"'+1\",\"\"\n",
        "multi": "Name,E-mail 1 - Value\nEd,ed@x.example ::: e2@x.example\n",
    }
    for name, data in csv.items():
        put("import_csv", name, data)
    put("import_csv", "utf16", b"\xff\xfe" + "Name\tE-mail\r\nHal\thal@x.example\r\n".encode("utf-16-le"))
    ldif = {
        "thunderbird": "dn: cn=Pat,mail=pat@x.example\nobjectclass: person\ncn: Pat\nmail: pat@x.example\n"
                       "mozillaSecondEmail: pq@x.example\n\ndn: cn=None\ncn: None\n",
        "base64": "version: 1\n\ndn:: Y249SsO8cmdlbg==\ncn:: SsO8cmdlbg==\nmail: j@x.example\ndescription:: Q2Fmw6k=\n",
        "bad-base64": "dn: cn=x\nmail:: !!!\n\ndn: cn=y\nmail: y@x.example\n",
        "folded": "dn: cn=a\nmail: fold\n @x.example\ndescription: d\n",
    }
    for name, data in ldif.items():
        put("import_ldif", name, data)
    mutt = {
        "groups": "alias -group friends -group bbs rae Rae Sun <rae@x.example>\nalias sam sam@x.example (Sam)\n",
        "escaped": 'alias q "He said \\\\"hi\\\\" \\\\\\\\ back" <q@x.example>\nalias s "a\\; b \\# c" <s@x.example>\n',
        "fidonet": 'alias bob Fido <"Bob Miller@2:250/14">\nalias d QWK <"Dana Reader"@PELVDEMO>\n',
        "list": "alias team a@x.example, \"B, C\" <b@x.example>, c@x.example # the team\n",
    }
    for name, data in mutt.items():
        put("import_mutt", name, data)
    abook = {
        "plain": "# abook addressbook file\n\n[format]\nprogram=abook\nversion=0.6.1\n\n[0]\nname=Jo Ann\n"
                 "email=Jo Ann@1:2/3,jo@x.example\nnotes=Her node\n\n[1]\nname=No Mail\n",
    }
    for name, data in abook.items():
        put("import_abook", name, data)


def verify_seeds():
    """Books as verify meets them, the damaged kinds included."""
    books = {
        "sound": "Test Caller\r\na@x.example\r\nA\r\nb@x.example\r\nB\r\n",
        "ctrl-z-inside": "Test Caller\r\na@x.example\r\nA\r\n\x1ab@x.example\r\nB\r\n",
        "ctrl-z-at-end": "Test Caller\r\na@x.example\r\nA\r\n\x1a",
        "nul": "Test Caller\r\na@x.\x00example\r\nA\r\n",
        "cr-only": "Test Caller\ra@x.example\rA\r",
        "empty-owner": "\r\na@x.example\r\nA\r\n",
        "empty-note-line": "Test Caller\r\na@x.example\r\n\r\nb@x.example\r\nB\r\n",
        "lone-address": "Test Caller\r\na@x.example\r\nA\r\nlone@x.example\r\n",
        "out-of-order": "Test Caller\r\nz@x.example\r\nZ\r\na@x.example\r\nA\r\n",
        "long-fields": "Test Caller\r\n" + "a" * 90 + "\r\n" + "n" * 50 + "\r\n",
    }
    for name, data in books.items():
        put("adm_verify", name, data)


def mount_seeds():
    """Mount tables and GlusterFS clients' arguments and logs as Linux shows them."""
    nfs = ("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
           "40 22 0:40 / /srv/bbs rw,relatime shared:20 - nfs4 server:/bbs "
           "rw,vers=4.2,rsize=1048576,hard,proto=tcp,local_lock=none,addr=10.0.0.1\n"
           "41 22 0:41 / /mnt/with\\040blank rw - nfs server:/x rw,noac,noacl,local_lock=all\n")
    put("check_mounts", "nfs", parts(nfs, "/srv/bbs/xtrn/pelvane", "", ""))
    put("check_mounts", "escaped-blank", parts(nfs, "/mnt/with blank/xtrn", "", ""))
    gluster = "50 22 0:50 / /gluster rw,relatime - fuse.glusterfs server:/vol rw,user_id=0,allow_other\n"
    log = ("Final graph:\n+------------------------------------------------------------------------------+\n"
           "  1: volume vol-client-0\n  2:     type protocol/client\n  5: volume vol-write-behind\n"
           "  6:     type performance/write-behind\n"
           "+------------------------------------------------------------------------------+\n")
    put("check_mounts", "gluster", parts(gluster, "/gluster/bbs", "--attribute-timeout=0\n--entry-timeout=0", log))
    put("check_mounts", "cifs", parts("60 22 0:60 / /smb rw - cifs //srv/bbs rw,cache=strict,nobrl\n", "/smb/a", "", ""))


def main():
    text_and_key_seeds()
    screen_seeds()
    handoff_seeds()
    dropfile_seeds()
    username_seeds()
    config_seeds()
    book_seeds()
    converter_seeds()
    message_seeds()
    node_seeds()
    import_seeds()
    verify_seeds()
    mount_seeds()


if __name__ == "__main__":
    main()
