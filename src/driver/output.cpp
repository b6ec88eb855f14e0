#include "driver/output.hpp"

#include "driver/options.hpp"
#include "driver/report.hpp"
#include "program/store.hpp"

#include <array>
#include <cerrno>
#include <iostream>
#include <streambuf>
#include <unistd.h>

namespace qor {

namespace {

// A write-only stream buffer on a file descriptor. libstdc++ ignores
// pubsetbuf on the standard streams once they are open, so a buffer of our
// own is the way to get more than BUFSIZ bytes per write.
class DESCRIPTOR_BUFFER final : public std::streambuf {
  public:
    explicit DESCRIPTOR_BUFFER(int descriptor) : descriptor_(descriptor) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

  protected:
    int_type overflow(int_type c) override {
        writeOut();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }

    int sync() override {
        writeOut();
        return 0;
    }

  private:
    // Write errors are ignored: output routines do not fail.
    void writeOut() {
        const char* next = pbase();
        while (next < pptr()) {
            ssize_t written = ::write(descriptor_, next, static_cast<size_t>(pptr() - next));
            if (written < 0) {
                if (errno == EINTR) continue;
                break;
            }
            next += written;
        }
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

    int descriptor_;
    std::array<char, 1 << 16> buffer_;
};

template <typename STATEMENT>
void printLines(std::ostream& out, const std::vector<STATEMENT>& statements) {
    for (size_t i = 0; i < statements.size(); ++i) {
        if (i > 0) out << '\n';
        statements[i].print(out);
    }
    out << '\n';
}

} // namespace

void setUpStandardStreams() {
    std::ios::sync_with_stdio(false);
    // Never destroyed: the library flushes std::cout after every static
    // object of ours is gone.
    static DESCRIPTOR_BUFFER* standardOutput = new DESCRIPTOR_BUFFER(STDOUT_FILENO);
    std::cout.rdbuf(standardOutput);
}

void printEdbFacts(std::ostream& out) {
    out << '{';
    for (const FACT_SET& facts : program.facts) {
        for (const ATOM& fact : facts.ordered()) {
            fact.print(out);
            out << ' ';
        }
    }
    out << "}\n";
}

void printRules(std::ostream& out) {
    printLines(out, program.rules);
}

void printConstraints(std::ostream& out) {
    printLines(out, program.constraints);
}

void printWeakConstraints(std::ostream& out) {
    printLines(out, program.weakConstraints);
}

void printNonGroundDumps(std::ostream& out) {
    if (options.printFlags & PRINT_EDB) printEdbFacts(out);
    if (options.printFlags & PRINT_IDB) printRules(out);
    if (options.printFlags & PRINT_CONSTRAINTS) printConstraints(out);
    if (options.printFlags & PRINT_WCONSTRAINTS) printWeakConstraints(out);
}

void printOwedQueryVerdicts() {
    // Verdicts are owed only after a search over a prepared query.
    if (program.query) internalError("brave and cautious verdicts not available");
}

} // namespace qor
