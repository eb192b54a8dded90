// A context's handle to one of its topic records. The records live out of line, in one block that is made with the
// context, so that the context's header needs only their names and a change to one topic rebuilds only its users.
#pragma once

namespace zrv::gl {

template <typename Record>
class Topic {
 public:
  Topic() = default;
  Topic(const Topic&) = delete;
  Topic& operator=(const Topic&) = delete;

  Record* operator->() { return record_; }
  const Record* operator->() const { return record_; }
  Record& operator*() { return *record_; }
  const Record& operator*() const { return *record_; }

  // Reaches a member of the record through a pointer to member: ctx.immediate->*slot.
  template <typename Member>
  Member& operator->*(Member Record::*member) {
    return record_->*member;
  }
  template <typename Member>
  const Member& operator->*(Member Record::*member) const {
    return record_->*member;
  }

  void Bind(Record& record) { record_ = &record; }

 private:
  Record* record_ = nullptr;
};

}  // namespace zrv::gl
