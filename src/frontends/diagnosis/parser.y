/* Grammar of ".hyp" and ".obs" files: a list of ground literals, each ended
   by "." and optionally followed by a weight in square brackets. There is no
   error recovery: a syntax error ends the file. The actions hand everything
   to DIAGNOSIS_READER; each token's location is its line, and a nonterminal's
   location is the line of its last token, which is the line an entry's
   messages carry (the parser has read one token further by then). */

%code requires {
#include <cstdint>

namespace qor {

// One parse-stack entry: the handle of a token text.
union DIAGNOSIS_PARSE_VALUE {
    uint32_t text;
};

} // namespace qor

#define QORDIAGSTYPE_IS_TRIVIAL 1
}

%code {
#include "driver/report.hpp"
#include "frontends/diagnosis/reader.hpp"

int qorDiaglex();

void qorDiagerror(const char* message) {
    qor::reportInputError(message);
}

namespace {

qor::DIAGNOSIS_READER& reader = qor::diagnosisReader;

} // namespace

// A nonterminal ends where its last symbol ends (an empty one where the
// symbol before it ended).
#define YYLLOC_DEFAULT(Current, Rhs, N) (Current) = YYRHSLOC(Rhs, (N) ? (N) : 0)
}

%define api.prefix {qorDiag}
%define api.value.type {qor::DIAGNOSIS_PARSE_VALUE}
%define api.location.type {unsigned}
%define api.token.prefix {DIAG_TOKEN_}
%locations

%token <text> NAME NUMBER
%token NEGATION LEX_ERROR

%%

file
    : entries
    ;

entries
    : %empty
    | entries literal '.'                       { reader.finishEntry(@3); }
    | entries literal '.' '[' NUMBER ']'        { reader.finishWeightedEntry($5, @6); }
    ;

literal
    : atom                                      { reader.literal(false); }
    | NEGATION atom                             { reader.literal(true); }
    ;

atom
    : NAME                                      { reader.atom($1); }
    | NAME '(' terms ')'                        { reader.atom($1); }
    ;

terms
    : term
    | terms ',' term
    ;

term
    : constant
    ;

constant
    : NAME                                      { reader.constantArgument($1); }
    | NUMBER                                    { reader.numberArgument($1); }
    ;
