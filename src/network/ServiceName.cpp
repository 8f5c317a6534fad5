/*
 * Splits a location into scheme, host, port and path in one pass, each part copied into its own
 * string. A location without a colon is a bare channel name; a colon must be followed by "//" or
 * the process stops. For socks4, socks4a and socks5, ParseProxy reads the path as optional
 * credentials before an '@', then the proxy host and port. Any other socks-prefixed scheme stops
 * the process.
 */
#include "network/ServiceName.h"

#include <cctype>
#include <climits>
#include <cstring>

#include "utility/Error.h"

namespace {

// A port text is its decimal digits, blanks around them allowed; anything
// else (a sign, a letter, a blank between digits) gives 0, which the
// transports refuse, so "1700l" never becomes port 1700. Values beyond int
// are clamped so that they stay invalid ports.
int ReadPort(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isspace(static_cast<unsigned char>(text[begin]))) begin++;
  while (end > begin && isspace(static_cast<unsigned char>(text[end - 1]))) end--;
  // An empty or all-blank port text reads as 0.
  if (begin == end) return 0;
  long value = 0;
  for (size_t i = begin; i < end; i++) {
    if (text[i] < '0' || text[i] > '9') return 0;
    // The value stops growing once past INT_MAX: "99999999999" reaches 9999999999 at the tenth
    // digit, skips the eleventh and is clamped to INT_MAX.
    if (value < INT_MAX) value = value * 10 + (text[i] - '0');
  }
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

bool IsSocksScheme(const std::string& name) { return name.compare(0, 5, "socks") == 0; }

}  // namespace

CServiceName::CServiceName(const char* location) : m_nServerPort(0), m_nProxyPort(0) {
  if (location == nullptr || location[0] == '\0') {
    FatalDesignError("empty location for service name", 17, "network/ServiceName");
  }
  m_location = location;
  const std::string& text = m_location;

  size_t colon = text.find(':');
  if (colon == std::string::npos) {
    m_channelName = text;
    return;
  }
  m_channelName = text.substr(0, colon);
  if (text.compare(colon + 1, 2, "//") != 0) {
    FatalRuntimeError("Invalid location", 44, "network/ServiceName");
  }

  size_t hostStart = colon + 3;
  size_t hostEnd = text.find_first_of(":/", hostStart);
  m_serverHost = text.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
  size_t slash = std::string::npos;
  if (hostEnd != std::string::npos) {
    if (text[hostEnd] == ':') {
      size_t portEnd = text.find('/', hostEnd + 1);
      // The port text ends at the next '/', where the path begins; without a '/' the path stays
      // empty.
      m_nServerPort = ReadPort(text.substr(hostEnd + 1, portEnd == std::string::npos ? std::string::npos : portEnd - hostEnd - 1));
      slash = portEnd;
    } else {
      slash = hostEnd;
    }
  }
  // The path excludes its leading slash.
  if (slash != std::string::npos) m_path = text.substr(slash + 1);

  // Only socks-prefixed schemes carry a proxy in the path.
  if (!IsSocksScheme(m_channelName)) return;
  if (m_channelName != "socks4" && m_channelName != "socks4a" && m_channelName != "socks5") {
    FatalRuntimeError("Invalid proxy type", 78, "network/ServiceName");
  }
  m_proxyType = m_channelName;
  ParseProxy();
}

CServiceName::~CServiceName() {}

void CServiceName::ParseProxy() {
  std::string address = m_path;
  // Credentials come only before the first '@'; without a colon in them the password stays empty,
  // so "u:p@ph:1080" gives user u, password p, proxy ph and port 1080.
  size_t at = m_path.find('@');
  if (at != std::string::npos) {
    std::string credentials = m_path.substr(0, at);
    size_t colon = credentials.find(':');
    if (colon != std::string::npos) {
      m_userName = credentials.substr(0, colon);
      m_password = credentials.substr(colon + 1);
    } else {
      m_userName = credentials;
    }
    address = m_path.substr(at + 1);
  }
  // Without a ':' the proxy port stays 0 and is refused below.
  size_t hostEnd = address.find_first_of(":/");
  m_proxyHost = address.substr(0, hostEnd);
  if (hostEnd != std::string::npos && address[hostEnd] == ':') {
    size_t portEnd = address.find('/', hostEnd + 1);
    m_nProxyPort = ReadPort(address.substr(hostEnd + 1, portEnd == std::string::npos ? std::string::npos : portEnd - hostEnd - 1));
  }
  // A port outside 1..65535 would be cut to another port when connecting.
  if (!IsValidPort(m_nProxyPort)) {
    FatalRuntimeError("Invalid proxy", 114, "network/ServiceName");
  }
}
