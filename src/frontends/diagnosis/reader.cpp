#include "frontends/diagnosis/reader.hpp"

#include "driver/report.hpp"
#include "input/builder.hpp"
#include "parser.hpp"
#include "program/store.hpp"

#include <limits>
#include <string>

namespace qor {

DIAGNOSIS_PROBLEM diagnosisProblem;
DIAGNOSIS_READER diagnosisReader;

namespace {

// Reports `message` for the entry whose last token stood on `line`.
void reportAt(unsigned line, std::string_view message) {
    const unsigned current = inputPosition.line;
    inputPosition.line = line;
    reportInputError(message);
    inputPosition.line = current;
}

// The weight mismatches end the run with status 0 after their message.
[[noreturn]] void stopAt(unsigned line, std::string_view message) {
    reportAt(line, message);
    exitNow(0);
}

} // namespace

void DIAGNOSIS_READER::start(DiagnosisFile file, bool weightedHypotheses) {
    file_ = file;
    weightedHypotheses_ = weightedHypotheses;
    clearEntry();
}

void DIAGNOSIS_READER::clearEntry() {
    texts_.clear();
    arguments_.clear();
    literal_ = LITERAL();
}

uint32_t DIAGNOSIS_READER::keepText(std::string_view text) {
    texts_.emplace_back(text);
    return static_cast<uint32_t>(texts_.size() - 1);
}

void DIAGNOSIS_READER::constantArgument(uint32_t text) {
    arguments_.push_back(TERM::constant(texts_[text]));
}

// Numbers go through the core reader's builder, which checks them against
// the integer range and remembers the largest one.
void DIAGNOSIS_READER::numberArgument(uint32_t text) {
    arguments_.push_back(programBuilder.numberTerm(std::stoi(texts_[text])));
}

// The predicate becomes IDB as if the atom headed a rule.
void DIAGNOSIS_READER::atom(uint32_t name) {
    literal_.atom = ATOM(texts_[name], arguments_);
    arguments_.clear();
    makePredicateIdb(literal_.atom.predicate());
}

void DIAGNOSIS_READER::literal(bool negated) {
    literal_.negative = negated;
}

void DIAGNOSIS_READER::finishEntry(unsigned line) {
    if (file_ == DIAGNOSIS_OBSERVATIONS) {
        diagnosisProblem.observations.push_back(std::move(literal_));
    } else if (weightedHypotheses_) {
        stopAt(line, "-FDmincost selected but unweighted hypothesis encountered.");
    } else {
        // A negation in front of a hypothesis is dropped.
        diagnosisProblem.hypotheses.push_back({std::move(literal_.atom), 0});
    }
    clearEntry();
}

void DIAGNOSIS_READER::finishWeightedEntry(uint32_t weight, unsigned line) {
    if (file_ == DIAGNOSIS_OBSERVATIONS) {
        reportAt(line, "Weights are not allowed in observations");
    } else if (!weightedHypotheses_) {
        stopAt(line, "-FD selected but weighted hypothesis encountered. ");
    } else {
        // Weights are held in thousandths in a signed 32-bit integer.
        const std::string& digits = texts_[weight];
        const int64_t value = std::stoll(digits);
        if (value * 1000 > std::numeric_limits<int32_t>::max()) {
            reportAt(line, "weight " + digits + " is too large");
            ++inputPosition.parserErrors;
        } else {
            diagnosisProblem.hypotheses.push_back(
                {std::move(literal_.atom), static_cast<uint32_t>(value)});
        }
    }
    clearEntry();
}

// A syntax error (the rest of the file is unread) counts as an input error,
// so that no diagnosis is computed from part of a file.
void readDiagnosisInput(std::FILE* input, DiagnosisFile file, bool weightedHypotheses) {
    diagnosisReader.start(file, weightedHypotheses);
    scanDiagnosisFile(input);
    const int status = qorDiagparse();
    releaseDiagnosisScanBuffer();
    diagnosisReader.start(file, weightedHypotheses);
    if (status != 0) ++inputPosition.parserErrors;
}

} // namespace qor
