#include "driver/output.hpp"

#include "analysis/objects.hpp"
#include "driver/options.hpp"
#include "driver/report.hpp"
#include "driver/safeguards.hpp"
#include "frontends/diagnosis/diagnosis.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

    // errno of the first write that failed, 0 while nothing was lost.
    int error() const { return error_; }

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
    // A failed write drops the buffer and is remembered: the run goes on,
    // and its end reports the loss. A reader that is gone stops the search.
    void writeOut() {
        const char* next = pbase();
        while (next < pptr()) {
            ssize_t written = ::write(descriptor_, next, static_cast<size_t>(pptr() - next));
            if (written < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    // A non-blocking descriptor inherited from the caller.
                    pollfd ready{descriptor_, POLLOUT, 0};
                    if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
                }
                if (error_ == 0) error_ = errno;
                if (errno == EPIPE) requestStop(STOP_OUTPUT_CLOSED);
                break;
            }
            next += written;
        }
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

    int descriptor_;
    int error_ = 0;
    std::array<char, 1 << 16> buffer_;
};

// Never destroyed: the library flushes std::cout after every static object
// of ours is gone.
DESCRIPTOR_BUFFER* standardOutput = nullptr;
// Standard output is a terminal, a pipe or a socket: someone may be reading
// the answer sets as they come.
bool flushEachAnswerSet = false;

// A standard descriptor that the caller left closed is taken by /dev/null,
// opened the wrong way round, so that no file the run opens gets its
// number and every use of it fails as it would have.
void occupyClosedDescriptor(int descriptor, int mode) {
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) return;
    const int opened = ::open("/dev/null", mode);
    if (opened >= 0 && opened != descriptor) {
        ::dup2(opened, descriptor);
        ::close(opened);
    }
}

template <typename STATEMENT>
void printLines(std::ostream& out, const std::vector<STATEMENT>& statements) {
    for (size_t i = 0; i < statements.size(); ++i) {
        if (i > 0) out << '\n';
        statements[i].print(out);
    }
    out << '\n';
}

template <typename GROUND_STATEMENT>
void printGroundLines(std::ostream& out, const std::vector<GROUND_STATEMENT>& statements) {
    for (size_t i = 0; i < statements.size(); ++i) {
        if (i > 0) out << '\n';
        print(out, statements[i]);
    }
    out << '\n';
}

// Weak constraints keep their atom texts under -satlike, which numbers the
// atoms of rules and constraints only.
void printWeakConstraintText(std::ostream& out, const GROUND_WEAKCONSTRAINT& weak) {
    out << ":~ ";
    for (size_t i = 0; i < weak.body.literals.size(); ++i) {
        const GROUND_LITERAL literal = weak.body.literals[i];
        if (i > 0) out << ", ";
        if (literal.negative) out << "not ";
        out << atomTable.atomOf(literal.atom);
    }
    out << ". [" << weak.weight.integerValue() / 1000 << ':' << weak.level.integerValue() << ']';
}

// Facts are kept per predicate, possibly for fewer predicates than exist.
void printFactLines(std::ostream& out, std::string_view heading, const FACT_STORE& facts) {
    out << heading << '\n';
    for (const FACT_SET& set : facts) {
        for (const ATOM& fact : set.ordered())
            out << fact << ".\n";
    }
}

void printDerivedFactLines(std::ostream& out) {
    const INTERPRETATION& I = groundProgram.I;
    if (I.positiveCount() == 0) return;
    out << "% Facts derived to be true in every answer set:\n";
    for (uint32_t p = 0; p < I.predicateCount(); ++p) {
        for (const ATOM& fact : I.atoms(INTERPRETATION::POSITIVE, p))
            out << fact << ".\n";
    }
}

void printInterpretationPart(std::ostream& out, INTERPRETATION::Part part) {
    const INTERPRETATION& I = groundProgram.I;
    for (uint32_t p = 0; p < I.predicateCount(); ++p) {
        for (const ATOM& atom : I.atoms(part, p))
            out << atom << ' ';
    }
}

bool inFilter(const std::set<std::string>& names, std::string_view name) {
    return names.find(std::string(name)) != names.end();
}

// Answer sets show an atom of an objectified predicate without its object
// argument once objects are in use.
void printAnswerAtom(std::ostream& out, const ATOM& atom) {
    if (program.objectsInUse()) {
        printInObjectForm(out, atom);
    } else {
        out << atom;
    }
}

// Joins the atoms of one answer set with ", ".
class ATOM_LIST {
  public:
    // `empty`: nothing precedes the first atom added (else it gets ", ").
    explicit ATOM_LIST(std::ostream& out, bool empty = true) : out_(out), first_(empty) {}
    void add(const ATOM& atom) {
        if (!first_) out_ << ", ";
        first_ = false;
        printAnswerAtom(out_, atom);
    }
    // A ground atom, by its number under -satlike.
    void add(GROUND_ATOM atom) {
        if (!first_) out_ << ", ";
        first_ = false;
        if (options.satlike) {
            printGroundAtom(out_, atom);
        } else {
            printAnswerAtom(out_, atomTable.atomOf(atom));
        }
    }

  private:
    std::ostream& out_;
    bool first_;
};

void printWeight(std::ostream& out, COST thousandths) {
    out << thousandths / 1000;
    if (thousandths % 1000 != 0)
        out << '.' << std::setw(3) << std::setfill('0') << thousandths % 1000 << std::setfill(' ');
}

} // namespace

void setUpStandardStreams() {
    occupyClosedDescriptor(STDIN_FILENO, O_WRONLY);
    occupyClosedDescriptor(STDOUT_FILENO, O_RDONLY);
    occupyClosedDescriptor(STDERR_FILENO, O_RDONLY);
    std::ios::sync_with_stdio(false);
    standardOutput = new DESCRIPTOR_BUFFER(STDOUT_FILENO);
    std::cout.rdbuf(standardOutput);
    struct stat status {};
    flushEachAnswerSet = ::isatty(STDOUT_FILENO) ||
                         (::fstat(STDOUT_FILENO, &status) == 0 &&
                          (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)));
}

int standardOutputError() {
    std::cout.flush();
    return standardOutput ? standardOutput->error() : 0;
}

void answerSetPrinted() {
    if (flushEachAnswerSet) std::cout.flush();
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

void printGroundRules(std::ostream& out) {
    printGroundLines(out, groundProgram.rules);
}

void printGroundConstraints(std::ostream& out) {
    printGroundLines(out, groundProgram.constraints);
}

void printGroundWeakConstraints(std::ostream& out) {
    const std::vector<GROUND_WEAKCONSTRAINT>& weak = groundProgram.weakConstraints;
    for (size_t i = 0; i < weak.size(); ++i) {
        if (i > 0) out << '\n';
        printWeakConstraintText(out, weak[i]);
    }
    out << '\n';
}

void printInterpretation(std::ostream& out) {
    out << "< {";
    printInterpretationPart(out, INTERPRETATION::POSITIVE);
    out << "} , {";
    printInterpretationPart(out, INTERPRETATION::UNDEFINED);
    out << "} >\n";
}

void printGroundDumps(std::ostream& out) {
    if (options.printFlags & PRINT_GIDB) printGroundRules(out);
    if (options.printFlags & PRINT_GCONSTRAINTS) printGroundConstraints(out);
    if (options.printFlags & PRINT_GWCONSTRAINTS) printGroundWeakConstraints(out);
    if (options.printFlags & PRINT_INTERPRET) printInterpretation(out);
}

void printInstantiation(std::ostream& out) {
    if (options.facts) printFactLines(out, "% EDB facts:", program.facts);
    printDerivedFactLines(out);
    if (!groundProgram.rules.empty() || !groundProgram.constraints.empty() ||
        !groundProgram.weakConstraints.empty())
        out << "% Residual ground instantiation of the program:\n";
    printGroundRules(out);
    printGroundConstraints(out);
    printGroundWeakConstraints(out);
    if (!options.satlike) return;
    for (GROUND_ATOM atom = 0; atom < atomTable.size(); ++atom)
        out << atom << '\t' << atomTable.atomOf(atom) << '\n';
}

bool isVisiblePredicate(uint32_t predicate) {
    if (predicateTable.isInternal(predicate)) return false;
    if (options.filter.empty() && options.pfilter.empty()) return true;
    std::string_view name = predicateTable.name(predicate);
    const bool positive = !name.starts_with('-');
    if (!positive) name.remove_prefix(1);
    return inFilter(options.filter, name) || (positive && inFilter(options.pfilter, name));
}

namespace {

// Visibility is a property of the predicate; decided once per predicate.
std::vector<uint8_t> visiblePredicates() {
    std::vector<uint8_t> visible(predicateTable.size());
    for (uint32_t p = 0; p < visible.size(); ++p)
        visible[p] = isVisiblePredicate(p);
    return visible;
}

// The visible EDB facts (unless -nofacts), then the visible facts derived by
// grounding.
void addVisibleFacts(ATOM_LIST& atoms, const std::vector<uint8_t>& visible) {
    if (options.facts) {
        for (uint32_t p = 0; p < program.facts.size(); ++p) {
            if (!visible[p]) continue;
            for (const ATOM& fact : program.facts[p].ordered())
                atoms.add(fact);
        }
    }
    const INTERPRETATION& I = groundProgram.I;
    for (uint32_t p = 0; p < I.predicateCount(); ++p) {
        if (!visible[p]) continue;
        for (const ATOM& fact : I.atoms(INTERPRETATION::POSITIVE, p))
            atoms.add(fact);
    }
}

// The texts that every answer set of a run repeats, made once: the visible
// facts joined by ", ", and the text of each ground atom the search reports
// (empty for an atom of a hidden predicate). A run prints answer sets of one
// ground program, so nothing here goes stale. The atom texts sit in one
// buffer, each behind its ", " separator, so that joining an answer set's
// atoms is one append per atom.
class ANSWER_SET_TEXTS {
  public:
    const std::string& facts() {
        prepare();
        return facts_;
    }
    // ", " and the atom's text; empty for a hidden atom. Valid until the
    // next call.
    std::string_view separatedAtom(GROUND_ATOM atom) {
        if (atom >= spans_.size()) spans_.resize(atomTable.size());
        TEXT_SPAN& span = spans_[atom];
        if (!span.made) makeText(atom, span);
        return {texts_.data() + span.offset, span.length};
    }

  private:
    struct TEXT_SPAN {
        size_t offset = 0;
        uint32_t length = 0;
        bool made = false;
    };

    void prepare() {
        if (prepared_) return;
        prepared_ = true;
        visible_ = visiblePredicates();
        std::ostringstream text;
        ATOM_LIST atoms(text);
        addVisibleFacts(atoms, visible_);
        facts_ = text.str();
    }

    void makeText(GROUND_ATOM atom, TEXT_SPAN& span) {
        prepare();
        span.made = true;
        const ATOM& stored = atomTable.atomOf(atom);
        if (!visible_[stored.predicate()]) return;
        std::ostringstream text;
        text << ", ";
        printAnswerAtom(text, stored);
        const std::string made = text.str();
        span.offset = texts_.size();
        span.length = static_cast<uint32_t>(made.size());
        texts_ += made;
    }

    bool prepared_ = false;
    std::vector<uint8_t> visible_;
    std::string facts_;
    std::string texts_;
    std::vector<TEXT_SPAN> spans_; // per ground atom
};

ANSWER_SET_TEXTS answerSetTexts;

} // namespace

void printAnswerSet(std::ostream& out, std::span<const GROUND_ATOM> model) {
    // The atoms are joined into one write: printing atom by atom through
    // the stream costs more than the search on programs with many small
    // answer sets. The facts, the same text in every answer set, are
    // written as they are.
    const std::string& facts = answerSetTexts.facts();
    out.put('{');
    out.write(facts.data(), static_cast<std::streamsize>(facts.size()));
    static std::vector<char> line(256);
    size_t used = 0;
    bool first = facts.empty();
    for (GROUND_ATOM atom : model) {
        std::string_view text = answerSetTexts.separatedAtom(atom);
        if (text.empty()) continue;
        // The first atom of a line without facts goes without its separator.
        if (first) text.remove_prefix(2);
        first = false;
        if (used + text.size() + 1 > line.size()) line.resize(2 * (used + text.size() + 1));
        std::memcpy(line.data() + used, text.data(), text.size());
        used += text.size();
    }
    line[used++] = '}';
    out.write(line.data(), static_cast<std::streamsize>(used));
}

void printCost(std::ostream& out, std::span<const COST> cost) {
    if (cost.empty()) {
        out << "<0>";
        return;
    }
    out << '<';
    for (size_t level = 1; level <= cost.size(); ++level) {
        if (level > 1) out << ',';
        out << '[';
        printWeight(out, cost[level - 1]);
        out << ':' << level << ']';
    }
    out << '>';
}

namespace {

void printCostLine(std::ostream& out, std::span<const COST> cost) {
    out << "Cost ([Weight:Level]): ";
    printCost(out, cost);
    out << '\n';
}

// A final answer set is counted; the first one stops the timer to the first
// answer set. Returns false when -n= answer sets are printed.
bool countPrintedAnswerSet(MODEL_GENERATOR& generator) {
    if (!generator.modelIsFinal()) return true;
    MODEL_GENERATOR_STATISTICS& statistics = generator.statistics();
    ++statistics.answerSetsPrinted;
    if (statistics.answerSetsPrinted == 1) generator.timers().firstAnswerSet.stop();
    const int64_t maxModels = generator.configuration().maxModels;
    return maxModels == 0 || static_cast<int64_t>(statistics.answerSetsPrinted) != maxModels;
}

} // namespace

void printFactsAnswerSet(std::ostream& out, std::span<const COST> cost) {
    const bool weak = !program.weakConstraints.empty();
    if (weak) out << "Best model: ";
    printAnswerSet(out, {});
    out << '\n';
    if (weak) printCostLine(out, cost);
}

bool printPlainAnswerSet(MODEL_GENERATOR& generator, const INTERPRETATION&,
                         const ASSIGNMENT& model) {
    std::ostream& out = std::cout;
    const MODEL_GENERATOR_CONFIGURATION& configuration = generator.configuration();
    MODEL_GENERATOR_STATISTICS& statistics = generator.statistics();
    const bool weak = configuration.inputHadWeakConstraints;
    const bool final = generator.modelIsFinal();
    if (!options.silent && statistics.answerSetsPrinted != 0) out << '\n';
    if (weak) {
        if (final && !configuration.costBoundGiven) {
            out << "Best model: ";
        } else if (configuration.wctrace) {
            out << "Current model [maybe not optimal]: ";
        }
    }
    // Reused from one answer set to the next.
    static std::vector<GROUND_ATOM> trueAtoms;
    trueAtoms.clear();
    for (GROUND_ATOM atom = 0; atom < model.size(); ++atom) {
        if (isTrue(model.value(atom))) trueAtoms.push_back(atom);
    }
    printAnswerSet(out, trueAtoms);
    out << '\n';
    const bool goOn = countPrintedAnswerSet(generator);
    if (weak) printCostLine(out, model.cost());
    answerSetPrinted();
    return goOn;
}

bool printDiagnosisAnswerSet(MODEL_GENERATOR& generator, const INTERPRETATION& factsDerivedTrue,
                             const ASSIGNMENT& model) {
    std::ostream& out = std::cout;
    printDiagnosis(out, factsDerivedTrue, &model);
    const bool goOn = countPrintedAnswerSet(generator);
    if (generator.configuration().inputHadWeakConstraints) printCostLine(out, model.cost());
    if (!options.silent) out << '\n';
    answerSetPrinted();
    return goOn;
}

void printFactsDiagnosis(std::ostream& out, std::span<const COST> cost) {
    printDiagnosis(out, groundProgram.I, nullptr);
    if (!program.weakConstraints.empty()) printCostLine(out, cost);
    if (!options.silent) out << '\n';
}

void printDeterministicConsequences(std::ostream& out, const ASSIGNMENT& consequences,
                                    bool wellFounded) {
    const std::vector<uint8_t> visible = visiblePredicates();
    auto isVisible = [&](GROUND_ATOM atom) {
        return visible[atomTable.atomOf(atom).predicate()] != 0;
    };
    out << (wellFounded ? "True: {" : "{");
    {
        const std::string& facts = answerSetTexts.facts();
        out << facts;
        ATOM_LIST atoms(out, facts.empty());
        for (GROUND_ATOM atom = 0; atom < consequences.size(); ++atom) {
            if (isTrue(consequences.value(atom)) && isVisible(atom)) atoms.add(atom);
        }
    }
    out << "}\n";
    if (!wellFounded) return;
    std::vector<uint8_t> inSomeHead(consequences.size(), 0);
    for (const GROUND_RULE& rule : groundProgram.rules) {
        for (GROUND_ATOM atom : rule.head)
            inSomeHead[atom] = 1;
    }
    out << "Undefined: {";
    ATOM_LIST atoms(out);
    for (GROUND_ATOM atom = 0; atom < consequences.size(); ++atom) {
        if (consequences.value(atom) == UNDEFINED && inSomeHead[atom] && isVisible(atom))
            atoms.add(atom);
    }
    out << "}\n";
}

} // namespace qor
