#pragma once
// What the suite holds the repository's MVC conformance sample (MVCDS-4.264) to. Its second view
// (view id 2) predicts from the base view; no other decoder of that view is at hand, so these
// are the pictures our runtime gave when they were first checked by eye (a clean picture of the
// scene from the other camera, every one). The builder's inter-view clips check exactness
// against pictures known from their construction.
#include <string>
#include <vector>

namespace qivo_test {

inline const std::vector<std::string>& SecondViewOfTheMvcConformanceSample() {
    static const std::vector<std::string> md5s = {
        "5cc98aba073b81aa130e875d874eb30e", "954e2b9c1e009d690532a22737c07338", "fa4512eb97b96967da2728b05a774744",
        "fd04588b69f418d1fb7ce67e3f79338b", "aec0e2040577d593fb9c63afba0938b6", "55ad116242bf15f61bfd2aa7b4e6e080",
        "27e3f4550f319c98a24a9b8e99f682e9", "61969d91f7301fde23677dd3d8dcf4d4", "8bdaaf39f3ee56d6e0b6cc7a5bc87fd8"};
    return md5s;
}

}  // namespace qivo_test
