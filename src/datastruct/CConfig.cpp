/*
 * Loads a file of name=value lines into owned CConfigItem objects in file order and answers
 * lookups by name. Each entry line becomes an item, and each bad line is reported as an EnvError
 * event while reading goes on. Item texts live in the stringMemory arena, so the destructor
 * deletes only the item objects.
 */
#include "datastruct/CConfig.h"

#include <cstring>
#include <string>

#include "datastruct/CMemory.h"
#include "utility/ConfigLine.h"
#include "utility/monitorIndex.h"
#include "utility/platform.h"

CConfig* currentConfig = nullptr;

// A NULL name also reads as "", and dup is fatal for a text at least as long as the arena block.
CConfigItem::CConfigItem(const char* name, const char* value)
    : m_name(stringMemory.dup(name != nullptr ? name : "")), m_value(stringMemory.dup(value != nullptr ? value : "")) {}

// The texts stay in the arena.
CConfigItem::~CConfigItem() { checkType("CConfigItem", "datastruct/CConfig", 127); }

bool CConfigItem::isA(const char* className) {
  return strcmp(className, "CConfigItem") == 0 || CBaseObject::isA(className);
}

void CConfigItem::output(CLogger* logger, int indent) {
  checkType("CConfigItem", "datastruct/CConfig", 144);
  logger->output(indent, 0, "CConfigItem:%s=%s", m_name, m_value);
}

CConfig::CConfig(const char* fileName) {
  FILE* file = mfopen(fileName, "rt");
  if (file == nullptr) {
    stdEventMonitor.report(2, "EnvError", "can not open config file %s", fileName);
    return;
  }
  std::string name;
  std::string value;
  for (;;) {
    TConfigLineKind kind = ReadConfigLine(file, kMaxLineLength, &name, &value);
    if (kind == CONFIG_LINE_END) break;
    if (kind == CONFIG_LINE_BAD) {
      stdEventMonitor.report(2, "EnvError", "error in config file %s", fileName);
    } else if (kind == CONFIG_LINE_ENTRY) {
      // The arena copy made here is what lets name and value be reused for the next line.
      m_items.push_back(new CConfigItem(name.c_str(), value.c_str()));
    }
  }
  fclose(file);
}

CConfig::~CConfig() {
  checkType("CConfig", "datastruct/CConfig", 49);
  for (CConfigItem* item : m_items) delete item;
}

bool CConfig::isA(const char* className) { return strcmp(className, "CConfig") == 0 || CBaseObject::isA(className); }

const char* CConfig::getConfig(const char* name, int* position) {
  size_t count = m_items.size();
  if (position == nullptr) {
    for (CConfigItem* item : m_items) {
      if (strcmp(item->getName(), name) == 0) return item->getValue();
    }
    return "";
  }
  // Unsigned, so a negative start counts as past the end.
  size_t start = static_cast<unsigned int>(*position);
  // Items a, b, a searched for a from *position 0 give the first value and 1, then the second
  // value and 3, then "" and 4. A cursor already at or past the end only grows by one.
  if (start >= count) {
    (*position)++;
    return "";
  }
  for (size_t i = start; i < count; i++) {
    if (strcmp(m_items[i]->getName(), name) == 0) {
      *position = static_cast<int>(i + 1);
      return m_items[i]->getValue();
    }
  }
  *position = static_cast<int>(count + 1);
  return "";
}

void CConfig::output(CLogger* logger, int indent) {
  checkType("CConfig", "datastruct/CConfig", 71);
  logger->output(indent, 0, "CConfig");
  logger->output(indent, 0, "{");
  for (CConfigItem* item : m_items) item->output(logger, indent + 1);
  logger->output(indent, 0, "}");
}
