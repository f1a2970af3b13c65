#pragma once
// A change notice that writes down what a store told it, one line per call:
// "reset", "rows 2-3", "removed 0-0", "marks 0-7".

#include "common/ListChangeNotice.h"

#include <string>
#include <vector>

class TRecordingNotice : public IListChangeNotice {
public:
    void ListReset() override { Calls.push_back("reset"); }
    void RowsChanged(int64_t First, int64_t Last) override { Add("rows", First, Last); }
    void RowsRemoved(int64_t First, int64_t Last) override { Add("removed", First, Last); }
    void MarksChanged(int64_t First, int64_t Last) override { Add("marks", First, Last); }

    std::vector<std::string> Calls;

private:
    void Add(const char* what, int64_t First, int64_t Last)
    {
        Calls.push_back(std::string(what) + ' ' + std::to_string(First) + '-' + std::to_string(Last));
    }
};
