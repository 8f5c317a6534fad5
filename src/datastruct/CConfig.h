// Configuration files of name=value lines kept in memory, and the
// name-lookup interface the kit's parts read their settings through.
#ifndef QBNC_DATASTRUCT_CCONFIG_H
#define QBNC_DATASTRUCT_CCONFIG_H

#include <vector>

#include "utility/BaseObject.h"

class CParameterMap {
 public:
  // The value of name, never NULL: "" when there is none. Without a
  // position the first item of that name; with one the search starts at
  // item *position, which then moves past the item found (or to the item
  // count + 1 when none is found), so repeated calls give every item of
  // that name in file order.
  virtual const char* getConfig(const char* name, int* position = nullptr) = 0;
  virtual ~CParameterMap() {}
};

class CConfigItem : public CBaseObject {
 public:
  // Both texts are copied into stringMemory; NULL value reads as "".
  CConfigItem(const char* name, const char* value);
  ~CConfigItem() override;

  const char* getName() const { return m_name; }
  const char* getValue() const { return m_value; }
  // Take the pointer as it is, without a copy.
  void setName(char* name) { m_name = name; }
  void setValue(char* value) { m_value = value; }

  bool isA(const char* className) override;
  const char* getType() override { return "CConfigItem"; }
  void output(CLogger* logger, int indent = 0) override;

 private:
  char* m_name;
  char* m_value;
};

class CConfig : public CBaseObject, public CParameterMap {
 public:
  // Reads the whole file. Never fails: a file that cannot be opened, a
  // line without a name and a line longer than 99 characters are reported
  // as "EnvError" events and the rest is kept.
  explicit CConfig(const char* fileName);
  ~CConfig() override;

  const char* getConfig(const char* name, int* position = nullptr) override;
  int getItemCount() const { return static_cast<int>(m_items.size()); }
  CConfigItem* getItem(int index) const { return m_items[index]; }

  bool isA(const char* className) override;
  const char* getType() override { return "CConfig"; }
  void output(CLogger* logger, int indent = 0) override;

  // Longest line, line end not counted.
  static const int kMaxLineLength = 99;

 private:
  std::vector<CConfigItem*> m_items;  // owned, in file order
};

// The configuration the kit's parts read their settings from; NULL until
// an owner sets it. Nothing in the library sets it.
extern CConfig* currentConfig;

#endif
