// Writes the seed corpus of qbnc_receive_fuzz: streams of valid frames as
// the test front sends them, each behind the byte that chooses the reads.
//   make_fuzz_seeds <directory>
#include <cstdio>
#include <string>

#include "support/FrontCodec.h"

namespace {

// Builds one package whose tid and requestId follow its number (number 3 gives tid 0x8004 and
// requestId 3), with a body of one 0x7e01 field holding stream.
front::TPackage Package(unsigned short series, unsigned number, const std::string& stream) {
  front::TPackage p;
  p.series = series;
  p.number = number;
  p.tid = 0x8001 + number;
  p.requestId = number;
  p.body = front::Field(0x7e01, stream);
  return p;
}

// Writes cut, then bytes, to directory/name, and returns false if the open, the write or the close
// fails.
bool Write(const std::string& directory, const std::string& name, char cut, const std::string& bytes) {
  std::string path = directory + "/" + name;
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::string all = std::string(1, cut) + bytes;
  bool ok = fwrite(all.data(), 1, all.size(), file) == all.size();
  // fclose runs before ok is checked, so an opened file is closed even after a short write.
  return fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  std::string record(63, '\0');
  record.replace(0, 6, "IF2612");
  record[20] = '\x7f';
  std::string coded = std::string(20, '\0') + "\xE0\xE5\xEF" + std::string(16, '\0');
  std::string sequence;
  // Frames numbers 1 to 4 on series 2, and only numbers 2 and 4 pass true.
  for (unsigned n = 1; n <= 4; n++) sequence += front::DataFrame(Package(2, n, record), n % 2 == 0);
  // Each cut byte sets the fuzzer's reads: 0xC0 gives one read, 0x03 four bytes, 0x07 eight bytes
  // and 0x00 one byte. The && chain stops at the first failed write, so later seeds are not
  // written.
  bool ok = Write(dir, "plain-package", '\xC0', front::DataFrame(Package(0, 0, record))) &&
            Write(dir, "zero-run-package", '\xC0', front::DataFrame(Package(0, 0, coded), true)) &&
            Write(dir, "heartbeat-and-write-timeout", '\x03', front::Heartbeat() + front::WriteTimeout(39)) &&
            Write(dir, "private-topic-in-sequence", '\x07', sequence) &&
            Write(dir, "two-records", '\xC0',
                  front::DataFrame(Package(4, 1, record + std::string("\x7e\x01\x00\x03" "abc", 7)))) &&
            Write(dir, "byte-by-byte", '\x00', front::DataFrame(Package(1, 1, "xyz")) + front::Heartbeat());
  return ok ? 0 : 1;
}
