// A scratch directory removed with everything in it, and whole-file helpers.
#ifndef QBNC_TESTS_SUPPORT_TEMPDIR_H
#define QBNC_TESTS_SUPPORT_TEMPDIR_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class CTempDir {
 public:
  // mkdtemp fills in the XXXXXX in place. If it fails, m_path stays empty, Valid() is false and
  // the destructor removes nothing.
  CTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qbnc-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  ~CTempDir() {
    // Removal errors are swallowed, so the destructor never throws.
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  CTempDir(const CTempDir&) = delete;
  CTempDir& operator=(const CTempDir&) = delete;

  bool Valid() const { return !m_path.empty(); }
  // The directory with a trailing '/', ready to be a path prefix.
  std::string Prefix() const { return m_path + "/"; }
  std::string Path(const std::string& name) const { return Prefix() + name; }

 private:
  std::string m_path;
};

// A missing or unreadable file gives an empty string.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  // Truncates any existing file. Write errors are not reported.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

#endif
