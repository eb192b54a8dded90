/*
 * Samples powers of x between 0 and 1 into tables, and keeps them in an array sorted by exponent,
 * so that a binary search finds either the table or the place for a new one. The cache in
 * ctx.derivedLighting owns one reference to each table it lists, and an acquire adds one for the
 * caller. A table whose count is 1 is therefore held by the cache alone and may be dropped to make
 * way for another.
 */
#include "opengl/core/transform/power_table.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <utility>

#include "opengl/base/allocation.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/state/derived_lighting.h"

namespace zrv::gl {
namespace {

constexpr double kSmallestVisiblePower = 0.0007;
constexpr int32_t kTablesKept = 32;
constexpr int32_t kCacheGrowth = 6;

std::span<PowerTable*> Tables(const PowerTableCache& cache) { return {cache.tables, static_cast<size_t>(cache.count)}; }

auto FindPlace(const PowerTableCache& cache, float exponent) {
  return std::ranges::lower_bound(Tables(cache), exponent, {}, &PowerTable::exponent);
}

PowerTable* CreateTable(float exponent) {
  auto* table = IcdNew<PowerTable>();
  if (!table) return nullptr;

  // The samples run from start, where the power equals kSmallestVisiblePower, up to 1. For
  // exponent 1 start is 0.0007, for 128 it is about 0.945, so a sharp highlight still gets the
  // full number of samples. Exponent 0 has no such start, because 1 / exponent would divide by
  // zero, and takes the range from 0.
  const double start = exponent == 0.0f ? 0.0 : std::pow(kSmallestVisiblePower, 1.0 / exponent);
  const double scale = (PowerTable::kSamples - 1) / (1.0 - start);
  table->refCount = 1;
  table->start = static_cast<float>(start);
  table->scale = static_cast<float>(scale);
  table->exponent = exponent;
  for (int32_t i = 0; i < PowerTable::kSamples; ++i) {
    table->samples[i] = static_cast<float>(std::pow(start + i / scale, exponent));
  }
  return table;
}

void DropOneUnusedTable(GlContext& ctx, PowerTableCache& cache) {
  const std::span tables = Tables(cache);
  const auto unused = std::ranges::find(tables, 1, &PowerTable::refCount);
  // When every table has a holder nothing is dropped, and the cache grows past kTablesKept.
  if (unused == tables.end()) return;
  CoreReleasePowerTable(ctx, *unused);
  std::shift_left(unused, tables.end(), 1);
  --cache.count;
}

bool MakeRoom(PowerTableCache& cache) {
  if (cache.count < cache.capacity) return true;
  void* grown = IcdRealloc(cache.tables, (cache.capacity + kCacheGrowth) * sizeof(PowerTable*));
  if (!grown) return false;
  cache.tables = static_cast<PowerTable**>(grown);
  cache.capacity += kCacheGrowth;
  return true;
}

PowerTable* AddTable(GlContext& ctx, PowerTableCache& cache, float exponent) {
  if (cache.count >= kTablesKept) DropOneUnusedTable(ctx, cache);
  PowerTable* table = MakeRoom(cache) ? CreateTable(exponent) : nullptr;
  if (!table) return nullptr;

  // The search has to follow the drop and the growth: the first shifts entries, the second can
  // move the array.
  PowerTable** place = std::to_address(FindPlace(cache, exponent));
  // Counted first, so that the range shifted below includes the new last slot.
  ++cache.count;
  std::shift_right(place, cache.tables + cache.count, 1);
  return *place = table;
}

}  // namespace

bool CoreCreatePowerTableCache(GlContext& ctx) {
  auto* tables = static_cast<PowerTable**>(IcdAlloc(sizeof(PowerTable*)));
  if (tables) ctx.derivedLighting->powerTables = {.tables = tables, .count = 0, .capacity = 1};
  return tables != nullptr;
}

void CoreFreePowerTableCache(GlContext& ctx) {
  // Gives up only the cache's own references. A table that someone still holds lives on until that
  // holder releases it.
  const PowerTableCache cache = std::exchange(ctx.derivedLighting->powerTables, {});
  for (PowerTable* table : Tables(cache)) CoreReleasePowerTable(ctx, table);
  IcdFree(cache.tables);
}

PowerTable* CoreAcquirePowerTable(GlContext& ctx, float exponent) {
  PowerTableCache& cache = ctx.derivedLighting->powerTables;
  const auto place = FindPlace(cache, exponent);
  const bool cached = place != Tables(cache).end() && (*place)->exponent == exponent;
  PowerTable* table = cached ? *place : AddTable(ctx, cache, exponent);
  if (table) {
    // A new table arrives with the cache's reference and leaves with 2.
    ++table->refCount;
  } else {
    IcdSetGlError(GL_OUT_OF_MEMORY);
  }
  return table;
}

void CoreReleasePowerTable(GlContext&, PowerTable* table) {
  if (table && --table->refCount == 0) IcdDelete(table);
}

bool CoreHoldPowerTable(GlContext& ctx, PowerTable*& held, float exponent) {
  if (held && held->exponent == exponent) return true;
  PowerTable* table = CoreAcquirePowerTable(ctx, exponent);
  if (table) CoreReleasePowerTable(ctx, std::exchange(held, table));
  return table != nullptr;
}

}  // namespace zrv::gl
