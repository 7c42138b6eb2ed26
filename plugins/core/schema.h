// The schema a host sends to a generator plug-in: tables with columns, keys and expression
// types, domains with value-constraint values, foreign keys, exclusions and data types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plugins {

using TStringList = std::vector<std::string>;

// An owning list in insertion order that refuses more than MaxListSize items.
template <class T>
class TItemList {
public:
  static constexpr std::size_t MaxListSize = 16383;

  // Takes the item; false (and the item is discarded) when the list is full.
  bool Add(std::unique_ptr<T> item) {
    if (items_.size() >= MaxListSize) return false;
    items_.push_back(std::move(item));
    return true;
  }
  std::size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  T &operator[](std::size_t i) { return *items_.at(i); }
  const T &operator[](std::size_t i) const { return *items_.at(i); }

  struct Iter {
    typename std::vector<std::unique_ptr<T>>::const_iterator it;
    T &operator*() const { return **it; }
    T *operator->() const { return it->get(); }
    Iter &operator++() { ++it; return *this; }
    bool operator!=(const Iter &o) const { return it != o.it; }
  };
  Iter begin() const { return {items_.begin()}; }
  Iter end() const { return {items_.end()}; }

private:
  std::vector<std::unique_ptr<T>> items_;
};

// 16-bit counter that hands out its value and then advances, wrapping as a 16-bit integer.
inline int16_t TakeId(int16_t &counter) {
  int16_t id = counter;
  counter = static_cast<int16_t>(static_cast<uint16_t>(counter) + 1u);
  return id;
}

// Cuts a text to the 255 characters of a length-prefixed string.
inline std::string Cut255(std::string s) {
  if (s.size() > 255) s.resize(255);
  return s;
}

// Upper case of the letters a..z only; every other byte stays as it is.
inline std::string UpperAZ(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

struct TDatatype {
  TDatatype(std::string name, int16_t minLength, int16_t maxLength, int16_t minScale, int16_t maxScale)
      : Name(Cut255(std::move(name))), MinLength(minLength), MaxLength(maxLength), MinScale(minScale),
        MaxScale(maxScale) {}
  std::string Name;
  int16_t MinLength;
  int16_t MaxLength;
  int16_t MinScale;
  int16_t MaxScale;

  bool TakesLength() const { return MinLength != 0 || MaxLength != 0; }
  bool TakesScale() const { return MinScale != 0 || MaxScale != 0; }
};

struct TColumn {
  std::string Name;
  std::string DomainName;
  bool Mandatory = false;
  int16_t ColumnNumber = 0;
  int16_t Id = 0;
  TStringList Population;
};

struct TKey {
  bool IsPrimary = false;
  int16_t Id = 0;
  bool Ignored = false;
  TStringList ColumnNames;

  int16_t AddColumnName(const std::string &name) {
    ColumnNames.push_back(name);
    return 0;
  }
};

struct TTable {
  TTable(int16_t id, std::string name) : Name(Cut255(std::move(name))), Id(id) {}

  std::string Name;
  int16_t Id;
  int16_t NextColumnId = 1;
  int16_t NextKeyId = 1;
  TItemList<TColumn> Columns;
  TItemList<TKey> Keys;
  TStringList ExpTypes;

  // Result: the new id, or -31 / -32 when the list refuses it (the id is used up either way).
  int16_t AddColumn(const std::string &name, const std::string &domainName, bool mandatory, int16_t columnNumber);
  int16_t AddKey(bool isPrimary);
  int16_t AddExpType(const std::string &text) {
    ExpTypes.push_back(text);
    return 0;
  }
  TColumn *ColumnById(int16_t id) const;
  TColumn *ColumnByName(const std::string &name) const;
  TKey *KeyById(int16_t id) const;
  int KeptKeyCount() const;
  // True when a key at a position after index (0-based) is not ignored.
  bool HasKeptKeyAfter(int index) const;
};

struct TDomain {
  int16_t Id = 0;
  std::string Name;
  std::string DatatypeName;
  int16_t Length = 0;
  int16_t Scale = 0;
  TStringList Values;

  void AddValue(const std::string &value) { Values.push_back(value); }
};

struct TForeignKey {
  bool SubsetOnly = false;
  int16_t Id = 0;
  TTable *Table = nullptr;     // not owned
  TTable *RefTable = nullptr;  // not owned
  TStringList TableColumns;
  TStringList RefTableColumns;

  int16_t AddTableColumn(const std::string &name);
  int16_t AddRefTableColumn(const std::string &name);
};

struct TExclusion {
  int16_t Id = 0;
  TTable *Table = nullptr;         // not owned
  TTable *ExcludeTable = nullptr;  // not owned
  TStringList TableColumns;
  TStringList ExcludeTableColumns;

  int16_t AddTableColumn(const std::string &name);
  int16_t AddExcludeTableColumn(const std::string &name);
};

struct TTables {
  int16_t NextId = 1;
  TItemList<TTable> Items;

  int16_t Add(const std::string &name);
  TTable *ById(int16_t id) const;
  TTable *ByName(const std::string &name) const;
};

struct TDomains {
  int16_t NextId = 0;
  TItemList<TDomain> Items;

  int16_t Add(const std::string &name, const std::string &datatypeName, int16_t length, int16_t scale);
  TDomain *ByName(const std::string &name) const;
};

struct TForeignKeys {
  int16_t NextId = 0;
  TItemList<TForeignKey> Items;

  int16_t Add(TTable *table, TTable *refTable, bool subsetOnly);
  TForeignKey *ById(int16_t id) const;
};

struct TExclusions {
  int16_t NextId = 0;
  TItemList<TExclusion> Items;

  int16_t Add(TTable *table, TTable *excludeTable);
  TExclusion *ById(int16_t id) const;
};

}  // namespace plugins
