#pragma once
// Value arrays: the storage record TArrData<T>, the value array TMapArr<T>,
// TypeArray<T> and the forward iterator TArrIter<T>.
//
// Indices that callers pass and receive are external: storage slot =
// external index - base index. Misuse is reported through PError and the
// program goes on; nothing throws out of these classes.
//
// Find and Remove compare with the element type's own ==; a type without
// one is compared by identity (the argument must be that very element of
// the array).
#include <climits>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>

#include "platform/diag/diagnostics.h"

namespace arrays_detail {
template <class T>
bool ItemEqual(const T& a, const T& b) {
  if constexpr (requires { { a == b } -> std::convertible_to<bool>; })
    return a == b;
  else
    return &a == &b;
}

// Fallback of At when there is no storage at all: a default element, so a
// caller never dereferences a null pointer.
template <class T>
T& NoStorageItem() {
  static T item{};
  return item;
}
}  // namespace arrays_detail

template <class T>
class TArrData {
 public:
  virtual ~TArrData() {}

  // Element pointer; reports "Error in Array Memory. " when there is none.
  virtual T* GetData() const {
    if (!FItems) PError("Error in Array Memory. ");
    return FItems;
  }
  // Element at external index i; an index outside 0 .. count-1 (after the
  // base is taken off) reports "Error in Array Index. " and yields slot 0.
  virtual T& At(int i) {
    if (!CheckIndex(i)) return FallbackItem();
    return FItems[i - FBase];
  }
  virtual const T& At(int i) const { return const_cast<TArrData*>(this)->At(i); }
  virtual int GetOffset(int i) const { return i - FBase; }
  virtual int GetSize() const { return FSize; }

  int GetCount() const { return FCount; }
  int GetBase() const { return FBase; }
  T* GetItems() const { return FItems; }

 protected:
  TArrData(int size, int base, int grow, int count)
      : FItems(nullptr), FSize(size), FBase(base), FGrow(grow), FCount(count) {}

  bool CheckIndex(int i) const {
    const long long slot = static_cast<long long>(i) - FBase;
    if (slot < 0 || slot >= FCount) {
      PError("Error in Array Index. ");
      return false;
    }
    return FItems != nullptr;
  }
  T& FallbackItem() {
    if (FItems) return FItems[0];
    PError("Error in Array Memory. ");
    return arrays_detail::NoStorageItem<T>();
  }

  T* FItems;  // one array of FSize slots, null when there is none
  int FSize;  // capacity
  int FBase;  // external index of slot 0
  int FGrow;  // grow step
  int FCount; // elements in use, slots 0 .. FCount-1
};

template <class T>
class TMapArr : public TArrData<T> {
 public:
  TMapArr(int size = 10, int base = 0, int grow = 10, bool fill = false)
      : TArrData<T>(size, base, grow, fill ? size : 0) {
    TMapArr::Init(size, base, grow, fill);
  }
  TMapArr(const TMapArr& src) : TArrData<T>(src.FSize, src.FBase, src.FGrow, src.FCount) {
    TMapArr::Init(src.FSize, src.FBase, src.FGrow, false);
    this->FCount = src.FCount;
    TMapArr::CopyItems(this->FItems, 0, src.FItems, 0, src.FCount);
  }
  TMapArr& operator=(const TMapArr& src) {
    if (this == &src) return *this;
    ReInit(src.FSize, src.FBase, src.FGrow, false);
    this->FCount = src.FCount;
    CopyItems(this->FItems, 0, src.FItems, 0, src.FCount);
    return *this;
  }
  ~TMapArr() override { TMapArr::Free(); }

  // Allocates size default elements (size and grow <= 0 become 10). Does
  // not free earlier storage.
  virtual void Init(int size, int base, int grow, bool fill) {
    if (size <= 0) size = 10;
    if (grow <= 0) grow = 10;
    this->FBase = base;
    this->FSize = size;
    this->FGrow = grow;
    this->FCount = fill ? size : 0;
    this->FItems = new (std::nothrow) T[size];
    if (!this->FItems) PError("Error in Init Arr. ");
  }
  virtual void Free() {
    this->FSize = this->FGrow = this->FBase = this->FCount = 0;
    delete[] this->FItems;
    this->FItems = nullptr;
  }
  // The grow argument is not used: the grow step becomes the new size.
  virtual void ReInit(int size, int base, int /*grow*/, bool fill) {
    Free();
    Init(size, base, size, fill);
  }
  // External index of the first equal element, INT_MAX when none is.
  virtual int Find(const T& x) const {
    for (int k = 0; k < this->FCount && this->FItems; ++k)
      if (arrays_detail::ItemEqual(this->FItems[k], x)) return this->FBase + k;
    return INT_MAX;
  }
  // Appends a copy of x; the new count, or 0 when nothing was added.
  virtual int Add(const T& x) {
    if (!this->FItems) {
      PError("Error in Add Arr. ");
      return 0;
    }
    if (this->FCount >= this->FSize) {
      const long long newSize = static_cast<long long>(this->FSize) + this->FGrow;
      if (newSize > INT_MAX) {
        PError("Error in Add Arr. ");
        return 0;
      }
      TMapArr copy(*this);
      if (!copy.FItems) {  // the copy could not be made: keep the array as it is
        PError("Error in Add Arr. ");
        return 0;
      }
      // x may be an element of this array, whose storage is about to go:
      // take it from the copy instead.
      const T* src = &x;
      const std::less<const T*> before;
      if (!before(src, this->FItems) && before(src, this->FItems + this->FSize))
        src = copy.FItems + (src - this->FItems);
      ReInit(static_cast<int>(newSize), copy.FBase, copy.FGrow, false);
      if (!this->FItems) {  // growth failed: take the old elements back
        StealFrom(copy);
        PError("Error in Add Arr. ");
        return 0;
      }
      CopyItems(this->FItems, 0, copy.FItems, 0, copy.FCount);
      this->FCount = copy.FCount;
      this->FItems[this->FCount] = *src;
      return ++this->FCount;
    }
    this->FItems[this->FCount] = x;
    return ++this->FCount;
  }
  // Removes the element at external index i; the new count, or -1.
  virtual int Delete(int i) {
    const long long j = static_cast<long long>(i) - this->FBase;
    if (j < 0 || j >= this->FCount) return -1;
    const int old = this->FCount;
    this->FCount = old - 1;
    CopyItems(this->FItems, static_cast<int>(j), this->FItems, static_cast<int>(j) + 1,
              old - static_cast<int>(j) - 1);
    return this->FCount;
  }
  // Deletes the first element equal to x; returns the count.
  virtual int Remove(const T& x) {
    for (int k = 0; k < this->FCount && this->FItems; ++k)
      if (arrays_detail::ItemEqual(this->FItems[k], x)) return Delete(this->FBase + k);
    return this->FCount;
  }
  // Keeps the capacity; every element is made anew; grow step = capacity.
  virtual void Clear() {
    ReInit(this->FSize, this->FBase, this->FGrow, false);
    this->FCount = 0;
  }
  // Storage slots, increasing order (safe for the downward shift of Delete).
  virtual void CopyItems(T* dst, int dstSlot, const T* src, int srcSlot, int n) {
    if (!dst || !src || n <= 0) return;
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (IsRawCopy()) {
        std::memmove(static_cast<void*>(dst + dstSlot), src + srcSlot, sizeof(T) * n);
        return;
      }
    }
    for (int k = 0; k < n; ++k) dst[dstSlot + k] = src[srcSlot + k];
  }
  virtual bool IsRawCopy() const { return false; }

 private:
  void StealFrom(TMapArr& other) {
    this->FItems = other.FItems;
    this->FSize = other.FSize;
    this->FBase = other.FBase;
    this->FGrow = other.FGrow;
    this->FCount = other.FCount;
    other.FItems = nullptr;
    other.FSize = other.FGrow = other.FBase = other.FCount = 0;
  }
};

template <class T>
class TypeArray : public TMapArr<T> {
 public:
  TypeArray(int size = 10, int base = 0, int grow = 10) : TMapArr<T>(size, base, grow, false) {}
  ~TypeArray() override {}
};

// Forward iterator over an array. It starts at the array's base index, so
// it serves arrays of any base (the system's arrays all have base 0).
template <class T>
class TArrIter {
 public:
  explicit TArrIter(const TArrData<T>& array) : FPos(array.GetBase()), FArray(&array) {}
  bool HasNext() const {
    return FArray->GetItems() && FArray->GetOffset(FPos) < FArray->GetCount();
  }
  T* Next() {
    T* item = FArray->GetItems() + (FPos - FArray->GetBase());
    ++FPos;
    return item;
  }
  void Reset() { FPos = FArray->GetBase(); }

 private:
  int FPos;  // external index
  const TArrData<T>* FArray;
};
