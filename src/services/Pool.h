#pragma once
// One kind of pooled object: the tag callers ask for, the template its copies are made from and
// how many copies the pool holds. Filled in the scene as part of ObjectPooler::pools.
#include <string>

namespace kelvane {

struct Pool {
    std::string tag;           // unique within the pooler's list
    std::string templateName;  // template the copies are built from
    int size = 0;              // number of copies; the pool never grows
};

}  // namespace kelvane
