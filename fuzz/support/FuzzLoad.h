#ifndef TARVANE_FUZZ_SUPPORT_FUZZLOAD_H
#define TARVANE_FUZZ_SUPPORT_FUZZLOAD_H

// Each input of a target that loads files is one load under the default load budget. The
// fuzzer's -malloc_limit_mb is that budget (scripts/fuzz), so an allocation sized from the
// input that the budget never saw is a finding, and one it refused is not.
class FuzzLoad
{
public:
    static void begin();
};

#endif
