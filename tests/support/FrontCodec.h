// The test front's own wire code: XMP frames, the compression header with
// the zero-run coder, and QBNC packages. Written apart from the library's
// protocol classes, so that a framing fault in one shows against the other.
#ifndef QBNC_TESTS_SUPPORT_FRONTCODEC_H
#define QBNC_TESTS_SUPPORT_FRONTCODEC_H

#include <cstdint>
#include <string>

namespace front {

struct TPackage {
  uint8_t version = 0x14;
  uint8_t chain = 'L';
  uint16_t series = 0;
  uint32_t tid = 0;
  uint32_t number = 0;
  int fieldCount = -1;     // -1: counted from the body
  int contentLength = -1;  // -1: the body's length
  uint32_t requestId = 0;
  std::string body;
  uint8_t method = 0;  // compression method it arrived with
};

struct TFrame {
  uint8_t type = 0;
  std::string ext;  // tag, length, data, as on the wire
  std::string content;
};

inline std::string Be16(unsigned v) {
  std::string s(2, '\0');
  s[0] = static_cast<char>((v >> 8) & 0xFF);
  s[1] = static_cast<char>(v & 0xFF);
  return s;
}

inline std::string Be32(uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }

inline unsigned Get16(const std::string& s, size_t at) {
  return (static_cast<unsigned>(static_cast<uint8_t>(s[at])) << 8) | static_cast<uint8_t>(s[at + 1]);
}

inline uint32_t Get32(const std::string& s, size_t at) { return (Get16(s, at) << 16) | Get16(s, at + 2); }

// One field record: id and stream length, then the stream.
inline std::string Field(unsigned id, const std::string& stream) {
  return Be16(id) + Be16(static_cast<unsigned>(stream.size())) + stream;
}

inline int CountFields(const std::string& body) {
  int count = 0;
  size_t at = 0;
  while (at + 4 <= body.size()) {
    size_t size = Get16(body, at + 2);
    if (at + 4 + size > body.size()) break;
    at += 4 + size;
    count++;
  }
  return count;
}

// Header and body of a package.
inline std::string QbncBytes(const TPackage& p) {
  unsigned count = p.fieldCount >= 0 ? static_cast<unsigned>(p.fieldCount) : static_cast<unsigned>(CountFields(p.body));
  unsigned length = p.contentLength >= 0 ? static_cast<unsigned>(p.contentLength) : static_cast<unsigned>(p.body.size());
  std::string s;
  s += static_cast<char>(p.version);
  s += static_cast<char>(p.chain);
  s += Be16(p.series) + Be32(p.tid) + Be32(p.number) + Be16(count) + Be16(length) + Be32(p.requestId);
  return s + p.body;
}

inline std::string ZeroRun(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size();) {
    uint8_t c = static_cast<uint8_t>(in[i]);
    if (c == 0) {
      size_t run = 0;
      while (i < in.size() && in[i] == 0 && run < 15) {
        run++;
        i++;
      }
      out += static_cast<char>(0xE0 + run);
      continue;
    }
    if (c >= 0xE0 && c <= 0xEF) out += static_cast<char>(0xE0);
    out += static_cast<char>(c);
    i++;
  }
  return out;
}

inline std::string UnZeroRun(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); i++) {
    uint8_t c = static_cast<uint8_t>(in[i]);
    if (c == 0xE0) {
      if (i + 1 < in.size()) out += in[++i];
    } else if (c > 0xE0 && c <= 0xEF) {
      out.append(c & 0x0F, '\0');
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

inline std::string Frame(uint8_t type, const std::string& content, const std::string& ext = std::string()) {
  std::string s;
  s += static_cast<char>(type);
  s += static_cast<char>(ext.size());
  return s + Be16(static_cast<unsigned>(content.size())) + ext + content;
}

inline std::string Heartbeat() { return Frame(0, "", std::string("\x05\x00", 2)); }

inline std::string WriteTimeout(uint32_t seconds) { return Frame(0, "", std::string("\x07\x04", 2) + Be32(seconds)); }

// A package in its compression package in an XMP frame of type 2.
inline std::string DataFrame(const TPackage& p, bool zeroRun = false) {
  std::string qbnc = QbncBytes(p);
  std::string header("\x01", 1);
  header += static_cast<char>(zeroRun ? 3 : 0);
  return Frame(2, header + (zeroRun ? ZeroRun(qbnc) : qbnc));
}

// Cuts frames off the front of a byte stream. Sets error on a header the
// front does not accept (content over 4096, extension length 1 or over 127).
class CFrameReader {
 public:
  void Append(const char* data, size_t length) {
    // What was read is dropped once it is most of the buffer: each byte is
    // moved a bounded number of times, however small the frames.
    if (m_at > 0 && m_at >= m_buffer.size() / 2) {
      m_buffer.erase(0, m_at);
      m_at = 0;
    }
    m_buffer.append(data, length);
  }
  bool Next(TFrame& frame) {
    size_t have = m_buffer.size() - m_at;
    if (error || have < 4) return false;
    size_t ext = static_cast<uint8_t>(m_buffer[m_at + 1]);
    size_t content = Get16(m_buffer, m_at + 2);
    if (content > 4096 || ext == 1 || ext > 127) {
      error = true;
      return false;
    }
    if (have < 4 + ext + content) return false;
    frame.type = static_cast<uint8_t>(m_buffer[m_at]);
    frame.ext.assign(m_buffer, m_at + 4, ext);
    frame.content.assign(m_buffer, m_at + 4 + ext, content);
    m_at += 4 + ext + content;
    return true;
  }
  bool error = false;

 private:
  std::string m_buffer;
  size_t m_at = 0;  // where the next frame begins
};

// The package inside a type-2 frame's content; false when it is not one.
inline bool ParseDataContent(const std::string& content, TPackage& p) {
  if (content.size() < 2 || content[0] != 1) return false;
  p.method = static_cast<uint8_t>(content[1]);
  std::string qbnc = content.substr(2);
  if (p.method == 3) qbnc = UnZeroRun(qbnc);
  if (qbnc.size() < 20) return false;
  p.version = static_cast<uint8_t>(qbnc[0]);
  p.chain = static_cast<uint8_t>(qbnc[1]);
  p.series = static_cast<uint16_t>(Get16(qbnc, 2));
  p.tid = Get32(qbnc, 4);
  p.number = Get32(qbnc, 8);
  p.fieldCount = static_cast<int>(Get16(qbnc, 12));
  p.contentLength = static_cast<int>(Get16(qbnc, 14));
  p.requestId = Get32(qbnc, 16);
  p.body = qbnc.substr(20);
  return static_cast<size_t>(p.contentLength) == p.body.size();
}

}  // namespace front

#endif
