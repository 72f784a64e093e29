#ifndef TARVANE_CORE_CATALOGUE_BINARYSEARCH_H
#define TARVANE_CORE_CATALOGUE_BINARYSEARCH_H

// Index of key in values[0..count), which must be sorted in ascending order, or
// -1. Where key occurs more than once the index found is the one the halving
// meets first, which for the catalogues' duplicated IDs is the first of the pair.
int binarySearch(const unsigned short *values, int count, unsigned short key);

#endif
