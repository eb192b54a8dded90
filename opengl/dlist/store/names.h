// The two indices of a list name space: which names are in use, and which list a name stands for.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "opengl/base/allocation.h"
#include "opengl/dlist/store/record.h"

namespace zrv::gl {

// The names from `first` up to but without `end`, which may be 2^32.
struct ListNameRange {
  ListNameRange* next = nullptr;
  uint64_t first = 0;
  uint64_t end = 0;
};

// Sorted ranges that never touch.
class UsedListNames {
 public:
  UsedListNames() = default;
  UsedListNames(const UsedListNames&) = delete;
  UsedListNames& operator=(const UsedListNames&) = delete;
  ~UsedListNames();

  bool Contains(GLuint name) const;
  [[nodiscard]] bool Add(GLuint name);

  // Takes the first gap behind a range that is wide enough; names below the first range are not reused. 0 if none, or
  // with GL_OUT_OF_MEMORY when memory is short.
  GLuint Reserve(uint32_t count);

  // When a range would have to be split and memory is short, its names stay in use.
  void Remove(uint64_t first, uint64_t end);

 private:
  static void Extend(ListNameRange& range, uint64_t count);

  ListNameRange* ranges_ = nullptr;
};

// Lists by name, chained in buckets that the low bits of the name select. It does not own them.
class ListTable {
 public:
  [[nodiscard]] bool Init() { return buckets_.Allocate(kFirstBucketCount); }

  DisplayList* Find(GLuint name) const {
    DisplayList* list = Bucket(name);
    while (list && list->name != name) list = list->nextInBucket;
    return list;
  }

  // No list of that name is in the table.
  void Insert(DisplayList& list);

  // Takes out the lists named from `first` up to but without `end`, and answers them as a chain.
  DisplayList* Extract(uint64_t first, uint64_t end);

  template <typename Visitor>
  void ForEach(Visitor visit) const {
    for (DisplayList* bucket : buckets_) {
      for (DisplayList* list = bucket; list; list = list->nextInBucket) visit(*list);
    }
  }

  size_t BucketCount() const { return buckets_.size(); }

 private:
  static constexpr size_t kFirstBucketCount = 1024;

  DisplayList*& Bucket(uint64_t name) const { return buckets_[name & (buckets_.size() - 1)]; }
  bool IsCrowded(const DisplayList* chain) const;
  void Grow();

  OwnedArray<DisplayList*> buckets_;
  size_t listCount_ = 0;
};

inline constexpr uint64_t kListNameLimit = uint64_t{UINT32_MAX} + 1;

struct GlContext;

// The name of the list being compiled; 0 while none is.
GLuint DlCompilingListName(const GlContext& ctx);

}  // namespace zrv::gl
