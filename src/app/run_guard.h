#pragma once

namespace duolex {

// Marks a handler's run, which lets window events in: a click that arrives
// meanwhile finds the guard taken and does nothing.
class RunGuard {
public:
    explicit RunGuard(bool& running) : running_(running), entered_(!running) { running_ = true; }
    ~RunGuard()
    {
        if (entered_)
            running_ = false;
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
    bool entered() const { return entered_; }

private:
    bool& running_;
    bool entered_;
};

} // namespace duolex
