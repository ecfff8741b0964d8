// vtsample: writes the eighteen files of the sample package, the same bytes
// on every run. They stand in for the real package so that a release can be
// packed, installed and upgraded end to end: VT.EXE is a small shell script
// that answers the installer's commands, the rest is labelled filler text at
// the sizes of a real release.
//
//   vtsample DIR
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "release/layout.h"
#include "tools/cli.h"
#include "tools/toolfile.h"

namespace {

// Together 2,073,787 bytes: packed behind the 46,382-byte head, the sample
// release is 2,120,169 bytes long.
const int32_t SampleSizes[EntryCount] = {
    412318, 171942, 138760, 152096, 121404, 98632, 84210, 10914, 243786,
    2214,   118530, 1406,   6820,   41512,  286441, 5688, 131230, 45884,
};
// Written out separately from the table on purpose: main adds up SampleSizes and refuses to write
// a file when the sum differs from this. A changed size therefore needs a matching change here, or
// an equal and opposite change in another entry.
const int64_t SampleTotal = 2073787;

// Line ending of the DOS-style texts. The two shell scripts use a bare "\n" instead, since a shell
// would take the carriage return as part of the command.
const char* const Crlf = "\r\n";

// xorshift32: small, and the same sequence on every platform.
struct Rng {
    // Must not become 0, because xorshift maps zero to zero and every later draw would be 0 as
    // well. The + 1 in the constructor keeps seed 0 out of that state: it starts from 1.
    uint32_t state;
    explicit Rng(uint32_t seed) : state(seed * 2654435761u + 1) {}
    // The shift distances and their order define the sequence. Changing either gives different
    // filler for every seed, and so different bytes in the files that draw from it.
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Gives 0 to n - 1; n must be positive, as the modulo divides by it. Skewed multiplies two of
    // these draws and divides by n: for n = 100, draws of 50 and 20 give index 10. The product is
    // the same whichever draw the compiler makes first.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    // Favours the front of a list, the way common words dominate real text.
    int Skewed(int n) { return Below(n) * Below(n) / n; }
};

// The order matters: Skewed picks low indexes more often, so the common words stand at the front.
// Adding, removing or moving a word changes the generated text throughout the package.
const char* const Words[] = {
    "the", "a", "of", "to", "and", "is", "for", "when", "each", "with", "mail", "node",
    "message", "area", "system", "file", "can", "will", "not", "be", "it", "or", "new", "this",
    "packet", "session", "outbound", "inbound", "address", "point", "net", "zone", "echo",
    "netmail", "nodelist", "modem", "port", "event", "queue", "poll", "call", "route", "sysop",
    "password", "archive", "bundle", "transfer", "request", "attach", "tosser", "scanner",
    "editor", "index", "script", "dialing", "carrier", "connect", "retry", "schedule", "hour",
    "night", "week", "after", "before", "every", "first", "last", "next", "default", "option",
    "setting", "value", "screen", "window", "key", "menu", "list", "entry", "field", "line",
    "text", "log", "status", "error", "warning", "report", "number", "name", "directory",
    "path", "drive", "disk", "space", "program", "utility", "driver", "serial", "FOSSIL",
    "buffer", "speed", "time", "date", "version", "release", "upgrade", "configuration",
    "export", "import", "backup", "delete", "rename", "copy", "send", "receive", "forward",
    "reply", "read", "write", "pack", "unpack", "check", "show", "select", "change", "keep",
    "skip", "start", "stop", "wait", "exit", "busy", "remote", "local", "waiting", "kept",
    "handshake", "compressed", "uncompressed", "held", "crash", "direct", "normal", "timer",
};
// Kept as int because Skewed takes and returns int.
const int WordCount = sizeof Words / sizeof Words[0];

// A verb and a noun are joined into one made-up name such as ScanOutbound. The longest pair has 5
// + 8 = 13 characters, well inside the 22-character column in Module and the 24-character one in
// HelpIndex.
const char* const Verbs[] = {"Scan", "Pack", "Toss", "Poll", "Dial", "Route", "Sort", "Read",
                             "Write", "Check", "Find", "Show", "Load", "Save", "Open", "Close",
                             "Send", "Fetch", "Hold", "Purge", "Index", "Queue", "Count", "Edit"};
const char* const Nouns[] = {"Outbound", "Inbound", "Mail", "Areas", "Nodes", "Packet", "Bundle",
                             "Event", "Modem", "Port", "Queue", "Log", "Screen", "Menu", "Index",
                             "Nodelist", "Route", "Session", "Request", "Attach", "Buffer", "Timer"};

// Taking the array by reference lets the compiler deduce N, so a list can grow without a count to
// maintain. A plain pointer would not match this template.
template <size_t N>
const char* Pick(Rng& rng, const char* const (&list)[N]) {
    return list[rng.Below(static_cast<int>(N))];
}

// Makes 5 to 13 words and a full stop. The result has no line breaks and no length limit; Prose
// does the wrapping where it is wanted.
std::string Sentence(Rng& rng) {
    std::string s;
    const int words = 5 + rng.Below(9);
    for (int i = 0; i < words; ++i) {
        std::string w = Words[rng.Skewed(WordCount)];
        // Upper case is 32 below lower case in ASCII. The range test leaves a word such as FOSSIL,
        // which already starts with a capital, as it is.
        if (i == 0 && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 32);
        // A comma can come before the fourth word at the earliest, with a chance of one in nine.
        // The short-circuit means that no number is drawn for the earlier gaps, so changing the i
        // > 2 limit also shifts all later draws.
        if (i > 0) s += (i > 2 && rng.Below(9) == 0) ? ", " : " ";
        s += w;
    }
    return s + ".";
}

// Sentences wrapped into lines of at most `width` characters.
class Prose {
public:
    // The generator is held by reference, so it must outlive the Prose object, and draws made
    // elsewhere from the same Rng are interleaved with these. The indent counts towards the width
    // and must be shorter than it, or the unsigned subtraction in Line wraps around.
    Prose(Rng& rng, size_t width, std::string indent = "")
        : rng_(rng), width_(width), indent_(std::move(indent)) {}
    std::string Line() {
        while (pending_.size() < width_ * 2) pending_ += (pending_.empty() ? "" : " ") + Sentence(rng_);
        // Finds the last space that still lets the line fit. With width 74 and indent "# " the
        // search starts at index 72, so at most 72 characters of text follow the 2 of the indent.
        // The refill above guarantees that there is text beyond that point.
        size_t cut = pending_.rfind(' ', width_ - indent_.size());
        if (cut == std::string::npos || cut == 0) cut = width_ - indent_.size();
        std::string line = indent_ + pending_.substr(0, cut);
        // The extra 1 drops the space at the cut, so the next line begins with a word. What
        // remains stays in pending_ and opens the next line, which keeps sentences running across
        // line ends.
        pending_.erase(0, cut + 1);
        return line;
    }

private:
    // Shared with the caller, not a copy: each sentence made here advances the caller's sequence
    // too.
    Rng& rng_;
    size_t width_;
    std::string indent_;
    // Text generated but not yet handed out. Line tops it up to at least twice the width before it
    // cuts.
    std::string pending_;
};

// Appends lines from `next` while they fit, then one pad line of exactly the
// remaining length, so every file has its planned size to the byte.
void Fill(std::string& out, size_t size, const std::function<std::string()>& next,
          const std::string& eol, char padLead) {
    // `out` must not be longer than `size` on entry, since the remainder below is computed
    // unsigned. The line that no longer fits is dropped, but its call to `next` has already
    // happened, with any draws and counter changes it made. A non-empty `eol` guarantees progress
    // even when `next` returns an empty line.
    for (;;) {
        std::string line = next() + eol;
        if (out.size() + line.size() > size) break;
        out += line;
    }
    size_t left = size - out.size();
    if (left == 0) return;
    // There is no room here for a pad character plus a line ending, so the last one or two bytes
    // become spaces.
    if (left <= eol.size()) {
        out.append(left, ' ');
        return;
    }
    // `left` counts the line ending too. With 10 bytes left and CRLF, the pad is padLead and seven
    // dashes, 8 characters, followed by the 2 bytes of the ending. The lead character lets the pad
    // pass as a comment in formats that have one.
    std::string pad(1, padLead);
    pad.resize(left - eol.size(), '-');
    out += pad + eol;
}

// Appends without looking at a planned size, so a fixed text written this way has to stay shorter
// than the size later given to Fill.
void Lines(std::string& out, std::initializer_list<const char*> lines, const std::string& eol) {
    for (const char* l : lines) out += std::string(l) + eol;
}

// --- the two scripts ----------------------------------------------------------

const char* const DosDirFunction =
    "# The DOS name of the current folder, from the drives the installer maps\n"
    "# (VANTRELL_DRIVES=\"C=/some/folder;D=/other\"); the host path otherwise.\n"
    "dos_dir() {\n"
    "    here=$(pwd -P)\n"
    "    best=\n"
    "    best_letter=\n"
    "    old_ifs=$IFS\n"
    "    IFS=';'\n"
    "    set -f\n"
    "    for map in ${VANTRELL_DRIVES:-}; do\n"
    "        folder=$(cd \"${map#*=}\" 2>/dev/null && pwd -P) || continue\n"
    "        case $here/ in\n"
    "            \"${folder%/}\"/*)\n"
    "                if [ ${#folder} -gt ${#best} ]; then best=$folder; best_letter=${map%%=*}; fi;;\n"
    "        esac\n"
    "    done\n"
    "    set +f\n"
    "    IFS=$old_ifs\n"
    "    if [ -z \"$best_letter\" ]; then\n"
    "        printf '%s\\n' \"$here\"\n"
    "        return\n"
    "    fi\n"
    "    rest=${here#\"${best%/}\"}\n"
    "    rest=${rest#/}\n"
    "    printf '%s:\\\\%s\\n' \"$(printf %s \"$best_letter\" | tr a-z A-Z)\" \\\n"
    "        \"$(printf %s \"$rest\" | tr / '\\\\' | tr a-z A-Z)\"\n"
    "}\n\n";

// Builds the working part of the script, up to the filler marker; Script adds the filler. Two
// levels of escaping apply: the C++ compiler removes the first backslash of each pair, and the
// shell or its printf handles what is left.
std::string MainScript() {
    std::string s =
        "#!/bin/sh\n"
        "# VT.EXE of the Vantrell 1.70 SAMPLE package -- not the real mailer.\n"
        "#\n"
        "# The sample package carries this shell script in place of the program so\n"
        "# that an installation and an upgrade can be tried end to end. It answers\n"
        "# the two commands that the installer uses and nothing else:\n"
        "#\n"
        "#   VT                   says that it runs, and where\n"
        "#   VT EXPORT <file>     writes a sample configuration export to <file>\n"
        "#\n"
        "# Everything after the final exit is filler that gives this file the size\n"
        "# of the real program; the shell never reads that far.\n\n";
    // The function has to be defined before the case statement at the end runs. dos_dir compares
    // the current folder with each mapped drive and keeps the longest match: with C=/some/folder,
    // being in /some/folder/vt prints C:\VT. With no match it prints the host path.
    s += DosDirFunction;
    // The export gets CRLF endings from its printf formats although the script itself has LF
    // endings. EXPORT is matched in any letter case, a missing file name becomes VANTREL.AUT, and
    // backslashes in the name turn into slashes. Every branch of the case ends in an exit, which
    // keeps the shell out of the filler.
    s +=
        "write_export() {\n"
        "    home=$(dos_dir)\n"
        "    {\n"
        "        printf '%s\\r\\n' '; Vantrell 1.70 configuration export'\n"
        "        printf '%s\\r\\n' '; Written by the VT.EXE of the sample package: every value is an example.'\n"
        "        printf '%s\\r\\n' '[System]'\n"
        "        printf '%s\\r\\n' 'SysopName=Sample Sysop'\n"
        "        printf '%s\\r\\n' 'SystemName=Sample Point System'\n"
        "        printf '%s\\r\\n' 'Address=2:999/999.1'\n"
        "        printf '%s\\r\\n' \"Home=$home\"\n"
        "        printf '%s\\r\\n' '[Modem]'\n"
        "        printf '%s\\r\\n' 'Port=1'\n"
        "        printf '%s\\r\\n' 'Speed=38400'\n"
        "        printf '%s\\r\\n' 'Init=ATZ|AT&C1&D2|'\n"
        "        printf '%s\\r\\n' 'Dial=ATDT'\n"
        "        printf '%s\\r\\n' '[Paths]'\n"
        "        printf '%s\\r\\n' \"Inbound=$home\\\\IN\"\n"
        "        printf '%s\\r\\n' \"Outbound=$home\\\\OUT\"\n"
        "        printf '%s\\r\\n' \"Nodelist=$home\\\\NODELIST\"\n"
        "        printf '%s\\r\\n' '[Events]'\n"
        "        printf '%s\\r\\n' 'Event1=Daily 02:00-04:00 mail only'\n"
        "    } > \"$1\"\n"
        "}\n\n"
        "case ${1:-} in\n"
        "    '')\n"
        "        printf 'Vantrell 1.70 (sample) is running in %s\\n' \"$(dos_dir)\"\n"
        "        printf '%s\\n' 'This is the sample package: the real mailer would start here.'\n"
        "        exit 0;;\n"
        "    [Ee][Xx][Pp][Oo][Rr][Tt])\n"
        "        out=$(printf %s \"${2:-VANTREL.AUT}\" | tr '\\\\' /)\n"
        "        write_export \"$out\" || exit 1\n"
        "        exit 0;;\n"
        "    *)\n"
        "        printf 'Vantrell 1.70 (sample): unknown command: %s\\n' \"$*\" >&2\n"
        "        exit 1;;\n"
        "esac\n"
        "exit 0\n\n"
        "# ---- filler ----\n";
    return s;
}

// Takes no commands: whatever the arguments, it prints one line and exits with 0 before the filler
// begins.
std::string UtilityScript() {
    return "#!/bin/sh\n"
           "# VTUTIL.EXE of the Vantrell 1.70 SAMPLE package -- not the real utility.\n"
           "# It only says so. Everything after the exit is filler.\n"
           "printf '%s\\n' 'Vantrell utility 1.70 (sample): the real utility would run here.'\n"
           "exit 0\n\n"
           "# ---- filler ----\n";
}

// `head` is a copy that grows into the whole file. The filler lines start with "# " and the pad
// with '#', so they are shell comments even apart from the exit that precedes them. The
// 74-character width includes the indent.
std::string Script(std::string head, size_t size, uint32_t seed) {
    Rng rng(seed);
    Prose prose(rng, 74, "# ");
    Fill(head, size, [&] { return prose.Line(); }, "\n", '#');
    return head;
}

// --- program stand-ins: a listing of made-up procedures ------------------------

std::string Module(int number, size_t size) {
    // Modules 1 to 5 get seeds 101 to 105, away from the seeds of the other files, so their
    // listings differ from one another and from the rest.
    Rng rng(100 + number);
    char title[160];
    snprintf(title, sizeof title,
             "VT%02d.170  program module %d of Vantrell 1.70, SAMPLE package stand-in.\r\n"
             "It holds no program code: what follows is a made-up procedure listing.\r\n\r\n",
             number, number);
    std::string s = title;
    // Module 1 starts at 1000:0000, module 2 at 2000:0000 and so on. Both counters live outside
    // the lambda and are captured by reference, so they carry on from line to line.
    unsigned segment = 0x1000u * static_cast<unsigned>(number), offset = 0;
    Prose prose(rng, 40);
    Fill(s, size, [&] {
        char line[160];
        // Between 16 and 495, so no procedure in the listing is empty.
        unsigned length = 16u + static_cast<unsigned>(rng.Below(480));
        snprintf(line, sizeof line, "%04X:%04X  %-22s %5u  %s", segment, offset,
                 (std::string(Pick(rng, Verbs)) + Pick(rng, Nouns)).c_str(), length,
                 prose.Line().c_str());
        // Advanced after the line is formatted, so each procedure starts where the one before it
        // ended.
        offset += length;
        // Keeps the offset within four hex digits by carrying into the segment. An offset of FFF0
        // plus a length of 20 (hex) gives 10010, which becomes 0010 in a segment 1000 higher.
        if (offset > 0xFFFF) {
            offset &= 0xFFFF;
            segment += 0x1000;
        }
        return std::string(line);
    }, Crlf, ';');
    return s;
}

// The fixed lines say what the file is, and Fill brings it to its planned size. The seed is the
// entry number, 8, as in most of the generators here.
std::string Driver(size_t size) {
    Rng rng(8);
    std::string s;
    Lines(s, {"X00.EXE of the Vantrell 1.70 SAMPLE package -- not the FOSSIL driver.",
              "",
              "The real package brings the X00 FOSSIL serial driver, loaded from",
              "CONFIG.SYS with a line such as DEVICE=C:\\X00\\X00.EXE. This sample only",
              "keeps its place and its size; it cannot be loaded or run.",
              ""},
          Crlf);
    Prose prose(rng, 72);
    Fill(s, size, [&] { return prose.Line(); }, Crlf, ';');
    return s;
}

// --- the two archives and their listings ---------------------------------------

struct Member {
    // Counted twice in the archive size, because a ZIP file stores the name in the local header
    // and again in the central directory.
    std::string name;
    std::string data;
};

// The CRC-32 that ZIP uses, bit by bit with the reflected polynomial: start from all ones, invert
// at the end. Empty data gives 0. Readers check member data against it, so neither the start value
// nor the inversion can be dropped.
uint32_t Crc32(const std::string& data) {
    uint32_t crc = 0xFFFFFFFFu;
    // Read as unsigned char, since a negative char would be sign-extended and disturb the upper 24
    // bits in the XOR.
    for (unsigned char c : data) {
        crc ^= c;
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so it masks the
        // polynomial in or out without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Low byte first, as ZIP requires on every platform: 0x1234 is written as 34 12. Bits above the
// sixteenth are dropped.
void Put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

// Low half first, which together with Put16 gives little-endian order for all four bytes.
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// ArchiveMembers relies on these numbers to plan the archive size, so they must match what
// StoredZip writes. A local header is a 4-byte signature plus the 26 bytes of `common`; a central
// entry adds another 16 bytes to those 30.
const size_t ZipOverheadPerMember = 30 + 46;   // local header + central entry, names apart
const size_t ZipEndRecord = 22;

// A stored (uncompressed) ZIP archive, every member dated like the release.
std::string StoredZip(const std::vector<Member>& members) {
    // Two strings grow side by side: headers with their data in one, directory entries in the
    // other. They are joined at the end, because the directory has to follow all the members.
    std::string local, central;
    for (const Member& m : members) {
        const uint32_t crc = Crc32(m.data);
        // Taken before the member is appended, so it is the offset of its local header from the
        // start of the archive. The central entry stores it below.
        const uint32_t at = static_cast<uint32_t>(local.size());
        // These 26 bytes are identical in the local header and the central entry. Building them
        // once keeps the CRC, sizes and timestamps of the two in agreement.
        std::string common;
        Put16(common, 10);                 // version needed
        Put16(common, 0);                  // flags
        Put16(common, 0);                  // stored
        Put16(common, ReleaseTimeWord);
        Put16(common, ReleaseDateWord);
        Put32(common, crc);
        // Compressed size, then uncompressed size: equal because the data is stored as it is.
        Put32(common, static_cast<uint32_t>(m.data.size()));
        Put32(common, static_cast<uint32_t>(m.data.size()));
        Put16(common, static_cast<unsigned>(m.name.size()));
        Put16(common, 0);                  // extra field
        local += std::string("PK\3\4", 4) + common + m.name + m.data;
        central += std::string("PK\1\2", 4);
        Put16(central, 10);                // made by: DOS
        central += common;
        Put16(central, 0);                 // comment
        Put16(central, 0);                 // disk
        Put16(central, 0);                 // internal attributes
        Put32(central, 0x20);              // archive attribute
        Put32(central, at);
        central += m.name;
    }
    // The end record: two zero disk numbers, the member count for this disk and in total, the
    // directory's size and its offset, and an empty comment. The offset equals local.size()
    // because the directory is placed right behind the members.
    std::string end("PK\5\6", 4);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, static_cast<unsigned>(members.size()));
    Put16(end, static_cast<unsigned>(members.size()));
    Put32(end, static_cast<uint32_t>(central.size()));
    Put32(end, static_cast<uint32_t>(local.size()));
    Put16(end, 0);
    return local + central + end;
}

std::string SampleText(const std::string& name, const std::string& about, size_t size, Rng& rng) {
    std::string s = name + " -- " + about + "\r\nSample text of the Vantrell 1.70 sample package.\r\n\r\n";
    Prose prose(rng, 70);
    int lines = 0;
    // Every twelfth line is empty to break the text into paragraphs. Prose is not called for it,
    // so the running text simply continues on the line after.
    Fill(s, size, [&] { return (++lines % 12 == 0) ? std::string() : prose.Line(); }, Crlf, ';');
    return s;
}

struct ArchivePlan {
    const char* name;
    const char* about;
    // At most one row of a plan may hold 0, since each such row would be given the whole
    // remainder.
    size_t size;   // 0: whatever remains
};

// The members, the last one sized so that the archive has exactly `size` bytes.
std::vector<Member> ArchiveMembers(const std::vector<ArchivePlan>& plan, size_t size, uint32_t seed) {
    // One generator runs through all members in turn, so a change to an early member's size or
    // heading also changes the text of those after it.
    Rng rng(seed);
    size_t fixed = ZipEndRecord;
    // Adds headers, both copies of the name and the planned data; a row with size 0 adds no data
    // yet. For SAMPLES.ZIP this gives 22 + 6 * 76 + 2 * 53 + 201000 = 201584.
    for (const ArchivePlan& p : plan) fixed += ZipOverheadPerMember + 2 * strlen(p.name) + p.size;
    std::vector<Member> members;
    for (const ArchivePlan& p : plan) {
        // SAMPLES.ZIP has 243786 bytes, so NODES.SMP gets 243786 - 201584 = 42202. The archive
        // must be larger than `fixed`, as the subtraction is unsigned.
        size_t length = p.size ? p.size : size - fixed;
        members.push_back({p.name, SampleText(p.name, p.about, length, rng)});
    }
    return members;
}

std::string Listing(const std::string& archive, const std::vector<Member>& members,
                    const std::vector<ArchivePlan>& plan, size_t size) {
    std::string s = archive + " -- contents (Vantrell 1.70 sample package)\r\n\r\n";
    s += "  Length  Date        Time   Name          Description\r\n";
    s += "  ------  ----------  -----  ------------  -----------\r\n";
    size_t sum = 0;
    // `plan` must be the one that `members` was made from: the description is taken from the row
    // with the same index.
    for (size_t i = 0; i < members.size(); ++i) {
        char line[160];
        // Date and time are fixed text here, while StoredZip takes them from ReleaseDateWord and
        // ReleaseTimeWord. A change to the release date has to be made in both places.
        snprintf(line, sizeof line, "%8zu  1999-12-15  08:00  %-12s  %s\r\n", members[i].data.size(),
                 members[i].name.c_str(), plan[i].about);
        s += line;
        sum += members[i].data.size();
    }
    char total[160];
    snprintf(total, sizeof total, "  ------                     ------------\r\n%8zu                     %zu files\r\n\r\n",
             sum, members.size());
    s += total;
    // Seeded with the planned size, so the two listings, whose sizes differ, do not share their
    // filler.
    Rng rng(static_cast<uint32_t>(size));
    Prose prose(rng, 70);
    s += "The rest of this listing is filler text.\r\n";
    Fill(s, size, [&] { return prose.Line(); }, Crlf, ';');
    return s;
}

// NODES.SMP takes up the remainder, so changing another size here moves bytes between members and
// leaves the archive's length alone.
const std::vector<ArchivePlan> SamplesPlan = {
    {"AREAS.SMP", "message area definitions", 41000},
    {"ROUTE.SMP", "mail routing examples", 33000},
    {"EVENTS.SMP", "event schedule examples", 52000},
    {"TOSS.SMP", "tosser settings", 29000},
    {"POLL.SMP", "poll and call scripts", 46000},
    {"NODES.SMP", "a small example node list", 0},
};
// The same scheme: with 118530 bytes for the archive, MODEMS.TXT comes to 118530 - 65300 = 53230.
const std::vector<ArchivePlan> ExtrasPlan = {
    {"FAQ.TXT", "questions asked often", 38000},
    {"TIPS.TXT", "hints for new systems", 27000},
    {"MODEMS.TXT", "notes on modem settings", 0},
};

// --- documents, help and data ---------------------------------------------------

std::string ReadMe(size_t size) {
    // The fixed text describes the package to whoever unpacks it, so it has to be kept in step
    // with what the generators produce.
    std::string s;
    Lines(s, {"READ.ME -- Vantrell 1.70 SAMPLE package",
              "",
              "This is not the Vantrell package. It is a sample with the same eighteen",
              "file names and the same sizes, made so that the installer can be packed,",
              "tested, installed and upgraded without the real files:",
              "",
              "  VT.EXE       a shell script: 'VT' says where it runs, 'VT EXPORT file'",
              "               writes a sample configuration export",
              "  VTUTIL.EXE   a shell script that only says what it is",
              "  SAMPLES.ZIP  real ZIP archives of sample texts, with their listings",
              "  EXTRAS.ZIP   in SAMPLES.LST and EXTRAS.LST",
              "  all others   labelled filler text",
              "",
              "Every file is made the same way on every build, so the release and its",
              "stamped archive are the same bytes each time.",
              "",
              "The rest of this file is filler text.",
              ""},
          Crlf);
    Rng rng(13);
    Prose prose(rng, 72);
    Fill(s, size, [&] { return prose.Line(); }, Crlf, ' ');
    return s;
}

std::string History(size_t size) {
    Rng rng(14);
    std::string s = "HISTORY.TXT -- version history (Vantrell 1.70 sample package, made-up entries)\r\n";
    // `left` starts at 0 so that the first line produced is a version heading. `version` is in
    // hundredths: 170 prints as 1.70, and the next heading is 1.69.
    int version = 170, left = 0;
    Prose prose(rng, 68, "    ");
    Fill(s, size, [&] {
        if (left == 0) {
            // Each heading is followed by 8 to 13 entry lines. The line break at the start of the
            // heading text makes a blank line above it, and Fill counts those two bytes like any
            // others.
            left = 8 + rng.Below(6);
            char head[64];
            snprintf(head, sizeof head, "\r\nVersion %d.%02d", version / 100, version % 100);
            // Stops counting down at 1.00.
            if (version > 100) --version;
            return std::string(head);
        }
        --left;
        std::string line = prose.Line();
        // Puts a dash into the four-space indent, so the entry reads "  - text". The indent given
        // to Prose must stay at least three characters long, or this would overwrite the text.
        line[2] = '-';
        return line;
    }, Crlf, ' ');
    return s;
}

// Passed from Help to HelpIndex, which prints it as one row of the index.
struct HelpTopic {
    std::string name;
    size_t offset;
};

std::string Help(size_t size, std::vector<HelpTopic>& topics) {
    Rng rng(15);
    std::string s = "VT.HLP -- help text (Vantrell 1.70 sample package, filler topics)\r\n";
    int left = 0;
    Prose prose(rng, 72);
    // Tracks how long the file is as lines are added, starting behind the title line, so that a
    // topic can be recorded with the byte offset of its "@@" heading.
    size_t at = s.size();
    Fill(s, size, [&] {
        std::string line;
        if (left == 0) {
            // 10 to 29 text lines follow before the next heading.
            left = 10 + rng.Below(20);
            std::string name = std::string(Pick(rng, Verbs)) + Pick(rng, Nouns);
            topics.push_back({name, at});
            line = "@@" + name;
        } else {
            --left;
            line = prose.Line();
        }
        // The 2 is the length of the CRLF that Fill appends after this returns. If the line ending
        // changes, this has to change with it, or the offsets drift by a little more on each line.
        at += line.size() + 2;
        return line;
    }, Crlf, ' ');
    return s;
}

std::string HelpIndex(size_t size, const std::vector<HelpTopic>& topics) {
    std::string s = "VT.HLX -- index of VT.HLP: topic and byte offset\r\n";
    size_t i = 0;
    Fill(s, size, [&] {
        // Once the topics are used up, rows of semicolons take over until the planned size is
        // reached. With no topics at all the index would consist of those rows from the start.
        if (i == topics.size()) return std::string(60, ';');
        char line[80];
        snprintf(line, sizeof line, "%-24s %8zu", topics[i].name.c_str(), topics[i].offset);
        ++i;
        return std::string(line);
    }, Crlf, ';');
    return s;
}

std::string Languages(size_t size) {
    Rng rng(17);
    const char* const sections[] = {"English", "Deutsch", "Nederlands", "Svenska", "Francais"};
    std::string s = "; VTLANG.DAT -- screen texts (Vantrell 1.70 sample package, filler texts)\r\n";
    int message = 0, section = 0;
    Fill(s, size, [&] {
        // A heading uses up number 0 of each block of 400, so the texts below it run from M0001 to
        // M0399. The second test keeps the index inside `sections` and must follow the length of
        // that array.
        if (message % 400 == 0 && section < 5) {
            ++message;
            return "[" + std::string(sections[section++]) + "]";
        }
        char key[16];
        snprintf(key, sizeof key, "M%04d=", message++ % 400);
        // The sentence stays on one line whatever its length; these texts are not wrapped.
        return key + Sentence(rng);
    }, Crlf, ';');
    return s;
}

std::string Modems(size_t size) {
    Rng rng(18);
    const char* const speeds[] = {"2400", "9600", "14400", "19200", "28800", "33600", "38400"};
    const char* const inits[] = {"ATZ", "AT&F", "AT&F&C1&D2", "ATX4", "ATS0=0", "AT&K3", "ATM0", "ATE0V1"};
    std::string s = "; VTMODEM.DAT -- modem profiles (Vantrell 1.70 sample package, made-up models)\r\n";
    int model = 1, field = 0;
    Fill(s, size, [&] {
        char line[96];
        // Six lines make one profile, in the order heading, speed, init, dial, answer, note. Fill
        // may stop in the middle of one.
        switch (field++ % 6) {
        case 0:
            snprintf(line, sizeof line, "\r\n[Sample Modem %d]", model++);
            break;
        case 1:
            snprintf(line, sizeof line, "Speed=%s", Pick(rng, speeds));
            break;
        case 2:
            snprintf(line, sizeof line, "Init=%s|%s|", Pick(rng, inits), Pick(rng, inits));
            break;
        case 3:
            // Three times in four this is ATDT, tone dialling, and otherwise ATDP, pulse dialling.
            snprintf(line, sizeof line, "Dial=ATD%c", rng.Below(4) ? 'T' : 'P');
            break;
        case 4:
            snprintf(line, sizeof line, "Answer=ATA");
            break;
        default:
            // snprintf cuts a long sentence so that the line holds at most 95 characters. Fill
            // measures the string actually returned, so the file size is still exact.
            snprintf(line, sizeof line, "Note=%s", Sentence(rng).c_str());
        }
        return std::string(line);
    }, Crlf, ';');
    return s;
}

// Entries count from 1 and the table from 0. A slot holds the name's length in its first byte and
// the characters after it, so the length is passed along and no terminating zero is needed.
std::string EntryName(int entry) {
    const uint8_t* slot = PayloadNames[entry - 1];
    return std::string(reinterpret_cast<const char*>(slot + 1), slot[0]);
}

}  // namespace

void Usage(FILE* to) {
    fprintf(to,
            "usage: vtsample DIR\n"
            "Writes the %d files of the sample package into DIR (made when missing).\n"
            "  --help     print this help and exit\n"
            "  --version  print the version and exit\n",
            EntryCount);
}

int main(int argc, char** argv) {
    const CliTool tool = {"vtsample", Usage, nullptr, 0};
    unsigned given = 0;
    // Afterwards the operands are read from argv[1] onwards. Exactly one is accepted: the folder
    // to write to.
    const int operands = CliParse(&tool, argc, argv, &given);
    if (operands == 0) return CliMisuse("vtsample", "missing operand");
    if (operands > 1) return CliMisuse("vtsample", "extra operand '%s'", argv[2]);
    const std::string folder = argv[1];
    std::string error;
    if (!MakeFolder(folder, error)) {
        fprintf(stderr, "vtsample: %s\n", Shown(error).c_str());
        return 1;
    }
    // Every name is checked before anything is written: none is half replaced.
    for (int entry = 1; entry <= EntryCount; ++entry)
        if (!MayReplace(folder + "/" + EntryName(entry), error)) {
            fprintf(stderr, "vtsample: %s\n", Shown(error).c_str());
            return 1;
        }
    // Added up in 64 bits. Each file is later checked against its own size, but only this test
    // catches a table whose sizes no longer make the planned total.
    int64_t sum = 0;
    for (int32_t size : SampleSizes) sum += size;
    if (sum != SampleTotal) {
        fprintf(stderr, "vtsample: the planned sizes add up to %lld, not %lld\n",
                static_cast<long long>(sum), static_cast<long long>(SampleTotal));
        return 1;
    }

    // All files are built in memory before the first is written. files[] counts from 0, while
    // size() takes the entry number from 1, so entry 9 is files[8].
    std::vector<std::string> files(EntryCount);
    auto size = [](int entry) { return static_cast<size_t>(SampleSizes[entry - 1]); };
    files[0] = Script(MainScript(), size(1), 1);
    files[1] = Script(UtilityScript(), size(2), 2);
    // Module 1 is entry 3 and goes to files[2]; module 5 is entry 7 and goes to files[6].
    for (int m = 1; m <= 5; ++m) files[1 + m] = Module(m, size(2 + m));
    files[7] = Driver(size(8));
    // Kept in a variable because the listing prints the lengths of these very members, including
    // the last one, which is computed.
    std::vector<Member> samples = ArchiveMembers(SamplesPlan, size(9), 9);
    files[8] = StoredZip(samples);
    files[9] = Listing("SAMPLES.ZIP", samples, SamplesPlan, size(10));
    std::vector<Member> extras = ArchiveMembers(ExtrasPlan, size(11), 11);
    files[10] = StoredZip(extras);
    files[11] = Listing("EXTRAS.ZIP", extras, ExtrasPlan, size(12));
    files[12] = ReadMe(size(13));
    files[13] = History(size(14));
    // Help must run before HelpIndex, since it fills this list with the topics and offsets that
    // the index prints.
    std::vector<HelpTopic> topics;
    files[14] = Help(size(15), topics);
    files[15] = HelpIndex(size(16), topics);
    files[16] = Languages(size(17));
    files[17] = Modems(size(18));

    for (int entry = 1; entry <= EntryCount; ++entry) {
        const std::string& data = files[entry - 1];
        // Catches a generator that missed its size, before its file is opened. Entries written
        // earlier in the loop stay in place.
        if (data.size() != size(entry)) {
            fprintf(stderr, "vtsample: %s came out %zu bytes, planned %zu\n", Shown(EntryName(entry)).c_str(),
                    data.size(), size(entry));
            return 1;
        }
        // A fresh object for each entry. Open, Write and Commit run in this order and stop at the
        // first failure, whose message is left in `error`. Mode 0644 sets no execute bit, not even
        // for the two scripts.
        AtomicFile out;
        if (!out.Open(folder + "/" + EntryName(entry), error) ||
            !out.Write(data.data(), data.size(), error) || !out.Commit(0644, error)) {
            fprintf(stderr, "vtsample: %s\n", Shown(error).c_str());
            return 1;
        }
    }
    return 0;
}
