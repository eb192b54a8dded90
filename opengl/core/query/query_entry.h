// What the entries of all queries have in common.
#pragma once

#include "opengl/base/current_context.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/query/answer.h"

namespace zrv::gl {

// Makes each typed form of a query from the one function that finds its answer.
template <auto kFind>
struct QueryEntry;

template <typename... Keys, Answer (*kFind)(GlContext&, Keys...)>
struct QueryEntry<kFind> {
  template <typename Result>
  static void Get(Keys... keys, Result* values) {
    GlContext& ctx = CurrentContext();
    if (!RefusedInsidePrimitive(ctx)) kFind(ctx, keys...).WriteTo(values);
  }
};

template <auto kFind, typename... Slots>
void InstallQuery(Slots&... slots) {
  ((slots = QueryEntry<kFind>::Get), ...);
}

}  // namespace zrv::gl
