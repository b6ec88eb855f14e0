// DIAGNOSIS_READER, the interface between the grammar of ".hyp"/".obs" files
// and `diagnosisProblem`: the scanner keeps token texts here, the grammar
// actions turn them into terms, the atom and the literal of the entry being
// read, and hand each finished entry over with the line of its last token.
// One instance (`diagnosisReader`), reset before every file; between two
// entries it holds no text, argument or literal.
#pragma once

#include "frontends/diagnosis/diagnosis.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

class DIAGNOSIS_READER {
  public:
    void start(DiagnosisFile file, bool weightedHypotheses);

    // Token texts by handle (identifiers, strings, numbers).
    uint32_t keepText(std::string_view text);

    // The grammar actions, in the order an entry is read.
    void constantArgument(uint32_t text); // identifier or string
    void numberArgument(uint32_t text);
    void atom(uint32_t name);             // of the arguments read since the last atom
    void literal(bool negated);
    void finishEntry(unsigned line);
    void finishWeightedEntry(uint32_t weight, unsigned line);

  private:
    void clearEntry();

    DiagnosisFile file_ = DIAGNOSIS_HYPOTHESES;
    bool weightedHypotheses_ = false;
    std::vector<std::string> texts_; // emptied after every entry
    std::vector<TERM> arguments_;
    LITERAL literal_;
};

extern DIAGNOSIS_READER diagnosisReader;

// Scanner entry points: the next tokens come from `input`; the buffer is
// freed after the file. A fault of the automaton ends the run with status 2.
void scanDiagnosisFile(std::FILE* input);
void releaseDiagnosisScanBuffer();

} // namespace qor
