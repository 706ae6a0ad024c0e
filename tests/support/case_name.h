#pragma once

#include <cctype>
#include <gtest/gtest.h>
#include <string>

// Names a parameterised case after its `what` text, so a failure reads as the
// case it is: "names equal but for case" becomes names_equal_but_for_case.
struct CaseName
{
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    }
};
