/*
 * Finds a key in a sorted array by halving the range that can still hold it.
 */
#include "core/catalogue/BinarySearch.h"

int binarySearch(const unsigned short *values, int count, unsigned short key)
{
    int low = 0;
    // An empty array gives -1 here, so the loop is skipped.
    int high = count - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (values[middle] == key)
            return middle;
        if (values[middle] > key)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}
