#pragma once
// TPMapArr<T>: the array of object pointers (T is a pointer type, as in
// TPMapArr<TSolid *>). An owning array deletes the objects it drops and
// clones the objects it copies; one that does not own only moves pointers.
// Unlike the value arrays it grows by its grow step each time.
#include <climits>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/base/arrays.h"

template <class T>
class TPMapArr : public TArrData<T> {
  static_assert(std::is_pointer_v<T>, "TPMapArr holds object pointers");
  using TObject = std::remove_pointer_t<T>;

 public:
  TPMapArr(int size = 10, int base = 0, int grow = 10, bool fill = false, bool owns = true)
      : TArrData<T>(size, base, grow, fill ? size : 0), FOwns(owns) {
    TPMapArr::Init(size, base, grow, fill);
  }
  TPMapArr(const TPMapArr& src)
      : TArrData<T>(src.FSize, src.FBase, src.FGrow, src.FCount), FOwns(src.FOwns) {
    TPMapArr::Init(src.FSize, src.FBase, src.FGrow, true);
    this->FCount = this->FItems ? src.FCount : 0;
    if (!this->FItems || !src.FItems) {
      this->FCount = 0;
      return;
    }
    if (FOwns) {
      for (int i = 0; i < this->FCount; ++i) this->FItems[i] = TPMapArr::CloneItem(src.FItems[i]);
    } else {
      TPMapArr::CopyItems(this->FItems, 0, src.FItems, 0, src.FCount);
    }
  }
  // Not assignable: a pointer copy would have two owners.
  TPMapArr& operator=(const TPMapArr&) = delete;
  ~TPMapArr() override { TPMapArr::Free(); }

  bool Owns() const { return FOwns; }

  // Appends p and takes it over (an owning array will delete it). 0 when
  // there is no storage; the caller then still owns p.
  virtual int Add(const T& p) {
    const T item = p;  // p may refer to a slot of the storage replaced below
    if (!this->FItems) {
      PError("Error in Add Arr. ");
      return 0;
    }
    if (this->FCount >= this->FSize) {
      const long long newSize = static_cast<long long>(this->FSize) + this->FGrow;
      T* grown = newSize <= INT_MAX ? new (std::nothrow) T[newSize]() : nullptr;
      if (!grown) {
        PError("Error in Add Arr. ");
        return 0;
      }
      std::memcpy(static_cast<void*>(grown), this->FItems, sizeof(T) * this->FCount);
      delete[] this->FItems;
      this->FItems = grown;
      this->FSize = static_cast<int>(newSize);
    }
    this->FItems[this->FCount] = item;
    return ++this->FCount;
  }
  // Removes the slot at external index i, deleting its object when the
  // array owns it; the new count, or -1.
  virtual int Delete(int i) {
    const long long j = static_cast<long long>(i) - this->FBase;
    if (!this->FItems || j < 0 || j >= this->FCount) return -1;
    if (FOwns && this->FItems[j]) delete this->FItems[j];
    const int old = this->FCount;
    CopyItems(this->FItems, static_cast<int>(j), this->FItems, static_cast<int>(j) + 1,
              old - static_cast<int>(j) - 1);
    return --this->FCount;
  }
  virtual int Remove(const T& p) {
    const T item = p;
    for (int k = 0; k < this->FCount && this->FItems; ++k)
      if (this->FItems[k] == item) return Delete(this->FBase + k);
    return this->FCount;
  }
  // Removes the slot without deleting the object: the caller owns it now.
  virtual int Detach(int i) {
    const long long j = static_cast<long long>(i) - this->FBase;
    if (!this->FItems || j < 0 || j >= this->FCount) return -1;
    const int old = this->FCount;
    CopyItems(this->FItems, static_cast<int>(j), this->FItems, static_cast<int>(j) + 1,
              old - static_cast<int>(j) - 1);
    return --this->FCount;
  }
  // Compares pointers, never the objects.
  virtual int Find(const T& p) const {
    for (int k = 0; k < this->FCount && this->FItems; ++k)
      if (this->FItems[k] == p) return this->FBase + k;
    return INT_MAX;
  }
  virtual void Clear() {
    ReInit(this->FSize, this->FBase, this->FGrow, false);
    this->FCount = 0;
  }
  virtual void Free() {
    if (FOwns) DeleteAll();
    this->FSize = this->FGrow = this->FBase = this->FCount = 0;
    delete[] this->FItems;
    this->FItems = nullptr;
  }
  // Deletes every object in slots 0 .. count-1, owning or not.
  virtual void DeleteAll() {
    for (int k = 0; k < this->FCount && this->FItems; ++k)
      if (this->FItems[k]) delete this->FItems[k];
    this->FCount = 0;
  }
  virtual void Init(int size, int base, int grow, bool fill) {
    if (size <= 0) size = 10;
    if (grow <= 0) grow = 10;
    this->FBase = base;
    this->FSize = size;
    this->FGrow = grow;
    this->FCount = fill ? size : 0;
    this->FItems = new (std::nothrow) T[size]();
    if (!this->FItems) PError("Error in Init Arr. ");
  }
  virtual void ReInit(int size, int base, int /*grow*/, bool fill) {
    Free();
    Init(size, base, size, fill);
  }
  // A new copy of the object made by its own Clone (its copy constructor
  // for types that have none); null for null.
  virtual T CloneItem(const T& p) {
    if (!p) return nullptr;
    if constexpr (requires { p->Clone(); })
      return p->Clone();
    else if constexpr (std::is_copy_constructible_v<TObject>)
      return new TObject(*p);
    else
      return nullptr;
  }
  // Moves pointers as bytes (overlapping ranges are safe).
  virtual void CopyItems(T* dst, int dstSlot, const T* src, int srcSlot, int n) {
    if (!dst || !src || n <= 0) return;
    std::memmove(static_cast<void*>(dst + dstSlot), src + srcSlot, sizeof(T) * n);
  }

 protected:
  bool FOwns;
};
