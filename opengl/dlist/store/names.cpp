/*
 * Keeps two indices over list names: sorted ranges of the names in use, and a hash table that
 * finds a list by the low bits of its name. Range ends are 64 bits wide, so that the range of name
 * 0xFFFFFFFF can end at 2^32 without wrapping. The two change separately: extracting lists leaves
 * their names in use, and removing names leaves the table alone.
 */
#include "opengl/dlist/store/names.h"

#include <algorithm>

#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/state/list_state.h"

namespace zrv::gl {
namespace {

constexpr size_t kLongestChain = 8;
constexpr size_t kGrowthFactor = 4;

// Names that are alike in their low bits share a chain however large the table is.
constexpr size_t kMostBucketsPerList = 128;

// Afterwards `link` itself leads to the successor, so a loop goes on from it without advancing.
void Unlink(ListNameRange*& link) { IcdDelete(std::exchange(link, link->next)); }

void Push(DisplayList*& chain, DisplayList& list) { list.nextInBucket = std::exchange(chain, &list); }

}  // namespace

UsedListNames::~UsedListNames() {
  while (ranges_) Unlink(ranges_);
}

bool UsedListNames::Contains(GLuint name) const {
  const ListNameRange* range = ranges_;
  while (range && range->end <= name) range = range->next;
  return range && range->first <= name;
}

void UsedListNames::Extend(ListNameRange& range, uint64_t count) {
  range.end += count;
  if (!range.next || range.next->first != range.end) return;
  range.end = range.next->end;
  Unlink(range.next);
}

bool UsedListNames::Add(GLuint name) {
  const uint64_t end = uint64_t{name} + 1;
  // Finds the first range that contains the name, ends right at it or lies beyond it. With [1, 4)
  // and [5, 8), adding 4 stops at the first, which grows to 5 and fuses into [1, 8).
  ListNameRange** link = &ranges_;
  while (*link && (*link)->end < name) link = &(*link)->next;

  ListNameRange* range = *link;
  if (!range || range->first > end) {
    ListNameRange* fresh = IcdNew<ListNameRange>(ListNameRange{range, name, end});
    if (fresh) *link = fresh;
    return fresh != nullptr;
  }
  // A name already in the range meets neither test and counts as added. Growing downwards cannot
  // touch the range before, which ends below the name.
  if (range->first == end) range->first = name;
  if (range->end == name) Extend(*range, 1);
  return true;
}

GLuint UsedListNames::Reserve(uint32_t count) {
  constexpr GLuint kFirstName = 1;
  if (!ranges_) {
    ranges_ = IcdNew<ListNameRange>(ListNameRange{nullptr, kFirstName, uint64_t{kFirstName} + count});
    if (ranges_) return kFirstName;
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return 0;
  }
  for (ListNameRange* range = ranges_; range; range = range->next) {
    const uint64_t first = range->end;
    // With [1, 4) and [6, 9), a count of 3 fails behind the first, as 4 + 3 > 6, and answers 9
    // behind the second.
    if (first + count > (range->next ? range->next->first : kListNameLimit)) continue;
    Extend(*range, count);
    return static_cast<GLuint>(first);
  }
  return 0;
}

void UsedListNames::Remove(uint64_t first, uint64_t end) {
  for (ListNameRange** link = &ranges_; *link && (*link)->first < end;) {
    ListNameRange& range = **link;
    const bool keepsHead = range.first < first;
    const bool keepsTail = range.end > end;
    if (keepsHead && keepsTail) {
      // The tail is allocated before the range is cut, so a failure changes nothing. Removing [4,
      // 6) from [1, 9) leaves [1, 4) and [6, 9), and no later range can overlap.
      ListNameRange* tail = IcdNew<ListNameRange>(ListNameRange{range.next, end, range.end});
      if (tail) range = {tail, range.first, first};
      return;
    }
    if (!keepsHead && !keepsTail) {
      Unlink(*link);
      continue;
    }
    if (keepsHead) range.end = std::min(range.end, first);
    if (keepsTail) range.first = end;
    link = &range.next;
  }
}

void ListTable::Insert(DisplayList& list) {
  Push(Bucket(list.name), list);
  ++listCount_;
  if (IsCrowded(&list)) Grow();
}

bool ListTable::IsCrowded(const DisplayList* chain) const {
  size_t length = 0;
  for (; chain; chain = chain->nextInBucket) ++length;
  // Nine lists in one of 1024 buckets suffice for growth, since 9 * 128 = 1152; the next growth,
  // from 4096, needs at least 32 lists.
  return length > kLongestChain && buckets_.size() <= listCount_ * kMostBucketsPerList;
}

void ListTable::Grow() {
  OwnedArray<DisplayList*> others;
  // Failure costs only speed, as the chains stay long. The factor keeps the count a power of two,
  // which the mask in Bucket needs.
  if (!others.Allocate(buckets_.size() * kGrowthFactor)) return;
  buckets_.swap(others);
  for (DisplayList* chain : others) {
    while (DisplayList* list = chain) {
      chain = list->nextInBucket;
      Push(Bucket(list->name), *list);
    }
  }
}

DisplayList* ListTable::Extract(uint64_t first, uint64_t end) {
  DisplayList* extracted = nullptr;
  // However many names there are, no bucket needs a second visit.
  const uint64_t lastVisit = std::min(end, first + buckets_.size());
  for (uint64_t name = first; name < lastVisit; ++name) {
    for (DisplayList** link = &Bucket(name); DisplayList* list = *link;) {
      // Lists that merely share the bucket stay, as 1029 does when 5 is extracted from 1024
      // buckets.
      if (list->name < first || list->name >= end) {
        link = &list->nextInBucket;
        continue;
      }
      *link = list->nextInBucket;
      Push(extracted, *list);
      --listCount_;
    }
  }
  return extracted;
}

GLuint DlCompilingListName(const GlContext& ctx) {
  return ctx.lists->compilingList ? ctx.lists->compilingList->name : 0;
}

}  // namespace zrv::gl
