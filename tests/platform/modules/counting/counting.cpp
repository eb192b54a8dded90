// A module with one global, for the loader's tests: each call counts up from where this copy's globals stand.
extern "C" __attribute__((visibility("default"))) int CountUp() {
  static int count = 0;
  return ++count;
}
