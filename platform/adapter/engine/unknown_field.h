// What made a draw uncertain: the first register or packet field that it met whose effect the card does not know.
#pragma once

namespace sim {

// A pointer to a fixed description, so that noting one costs no more than setting a flag.
class UnknownField {
 public:
  // The first field met is kept: later ones often only follow from it.
  void Note(bool met, const char* field) {
    if (met && field_ == nullptr) field_ = field;
  }
  void Note(const UnknownField& other) {
    if (field_ == nullptr) field_ = other.field_;
  }
  static UnknownField Of(const char* field) {
    UnknownField unknown;
    unknown.Note(true, field);
    return unknown;
  }

  explicit operator bool() const { return field_ != nullptr; }
  // Null when the card knew every field.
  const char* Field() const { return field_; }

 private:
  const char* field_ = nullptr;
};

}  // namespace sim
