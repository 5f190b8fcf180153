// Typed values bound to record fields: each reads itself from and writes itself to the value
// record of its field. Data tables and cursors of the data-file engine hold pointers to them.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/value.h"

class qvData {
 public:
  virtual ~qvData() = default;
  // Takes the value of a field.
  virtual void Load(const x_value_def& value) = 0;
  // Writes the value into a field's value record (other members are left as they are).
  virtual void Store(x_value_def& value) const = 0;
};

// Text values. qvAlpha is a short code or text, qvText a longer text; both are limited to the
// width of their field by the engine.
class qvString : public qvData {
 public:
  qvString() = default;
  explicit qvString(std::string_view text) : text_(text) {}
  const std::string& Get() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  void Set(std::string_view text) { text_ = text; }
  bool IsEmpty() const { return text_.empty(); }
  void Load(const x_value_def& value) override { text_ = value.alpha; }
  void Store(x_value_def& value) const override { x_set_alpha(value, text_); }

 private:
  std::string text_;
};

class qvAlpha : public qvString {
 public:
  using qvString::qvString;
};

class qvText : public qvString {
 public:
  using qvString::qvString;
};

// Number values.
class qvNumeric : public qvData {
 public:
  explicit qvNumeric(double initial = 0.0) : number_(initial) {}
  double Get() const { return number_; }
  void Set(double number) { number_ = number; }
  void Load(const x_value_def& value) override { number_ = value.number; }
  void Store(x_value_def& value) const override { value.number = number_; }

 private:
  double number_;
};

class qvDouble : public qvNumeric {
 public:
  using qvNumeric::qvNumeric;
};

// An amount in whole cents.
class qvCurrency : public qvDouble {
 public:
  using qvDouble::qvDouble;
};

// A short number, stored as a number.
template <typename T>
class qvNum : public qvNumeric {
 public:
  explicit qvNum(T initial = 0) : qvNumeric(initial) {}
  T Value() const { return static_cast<T>(Get()); }
};

// A yes/no value, stored as the number 1 or 0.
class qvBool : public qvData {
 public:
  explicit qvBool(bool initial = false) : value_(initial) {}
  bool Get() const { return value_; }
  void Set(bool value) { value_ = value; }
  void Load(const x_value_def& value) override { value_ = value.number != 0.0; }
  void Store(x_value_def& value) const override { value.number = value_ ? 1.0 : 0.0; }

 private:
  bool value_;
};

// A numbered choice; a new choice is 1.
class qvChoice : public qvData {
 public:
  explicit qvChoice(short initial = 1) : choice_(initial) {}
  short Get() const { return choice_; }
  void Set(short choice) { choice_ = choice; }
  void Load(const x_value_def& value) override { choice_ = static_cast<short>(value.number); }
  void Store(x_value_def& value) const override { value.number = choice_; }

 private:
  short choice_;
};

class qvDate : public qvData {
 public:
  qvDate() : date_{0, 0, 0} {}
  explicit qvDate(const x_date_type& date) : date_(date) {}
  const x_date_type& Get() const { return date_; }
  void Set(const x_date_type& date) { date_ = date; }
  bool IsEmpty() const { return date_.year == 0 && date_.month == 0 && date_.day == 0; }
  void Load(const x_value_def& value) override { date_ = value.date; }
  void Store(x_value_def& value) const override { value.date = date_; }

 private:
  x_date_type date_;
};
