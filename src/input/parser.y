/* Grammar of the core language. The actions only move values between the
   parse stack and PROGRAM_BUILDER, which builds, checks and stores every
   statement as soon as it is complete; no syntax tree is kept. Values on the
   stack are handles into the builder's pools; %destructor gives back what
   error recovery throws away. */

%code requires {
#include "input/builder.hpp"

namespace qor {

// One parse-stack entry; each grammar symbol uses the member its type tag
// names. Kept to two words: every shift and reduction copies it.
union CORE_PARSE_VALUE {
    CORE_PARSE_VALUE() : text(NO_HANDLE) {}
    HANDLE text;      // token text, name
    HANDLE terms;     // term list
    HANDLE literal;   // atom, built-in or aggregate literal
    HANDLE head;      // disjunctive head
    HANDLE body;      // literal list
    HANDLE aggregate; // aggregate before its guards
    HANDLE clause;    // clause before "." or "!"
    HANDLE weights;   // weight and level of a weak constraint
    TERM term;
    int32_t number; // unsigned value, built-in predicate or aggregate code
};

} // namespace qor

// Plain data, so the parse stack may grow by copying bytes.
#define QORCORESTYPE_IS_TRIVIAL 1
}

%code {
#include "driver/report.hpp"
#include "program/predicate.hpp"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

int qorCorelex();

void qorCoreerror(const char* message) {
    // Counted by the error alternative of program (syntax errors) or by the
    // reader (stack exhaustion).
    qor::reportInputError(message);
}

namespace {

qor::PROGRAM_BUILDER& builder = qor::programBuilder;

using qor::GUARD;
using qor::NO_HANDLE;
using qor::TERM;

} // namespace
}

%define api.prefix {qorCore}
%define api.value.type {qor::CORE_PARSE_VALUE}
%define api.token.prefix {TOKEN_}

%token <text> SYMBOL NUMBER
%token END_OF_LINE LEX_ERROR
%token V "v"
%token IMPLIES ":-"
%token WEAK_IMPLIES ":~"
%token EQUAL "=="
%token UNEQUAL "!="
%token LESS_EQUAL "<="
%token GREATER_EQUAL ">="
%token ANY "#any" AVG "#avg" COUNT "#count" MAX "#max" MIN "#min" SUM "#sum" TIMES "#times"
%token NOT "not"
%token CONST "#const" MAXINT "#maxint" INT "#int" SUCC "#succ"
%token IMPORT "#import" EXPORT "#export" EXPORT_QUERY_RESULT "#exportQueryResult"
%token ANONYMOUS "_"

%type <text> name objectName user password select typeConversion typeList deleteCondition
%type <terms> terms
%type <literal> atom literal builtin aggregateLiteral
%type <head> head
%type <body> body
%type <aggregate> aggregate
%type <term> term simpleTerm number weight level decimal maxintSetting
%type <number> unsigned comparison arithmetic aggregateFunction
%type <clause> clause
%type <weights> weights

%destructor { builder.releaseText($$); } <text>
%destructor { builder.releaseTerms($$); } <terms>
%destructor { builder.releaseLiteral($$); } <literal>
%destructor { builder.releaseHead($$); } <head>
%destructor { builder.releaseBody($$); } <body>
%destructor { builder.releaseAggregate($$); } <aggregate>
%destructor { builder.releaseClause($$); } <clause>
%destructor { builder.releaseWeights($$); } <weights>

%%

program
    : %empty
    | program statement
    | error                             { builder.recoverFromError(); }
    ;

statement
    : importExport END_OF_LINE
    | objectDefinition
    | ruleStatement
    | query
    | constDefinition
    | maxintSetting '.'                 { builder.setMaxint($1); }
    ;

/* The object becomes current as soon as its "{" is read. */
objectDefinition
    : objectOpening objectRules '}'     { builder.endObject(); }
    ;

objectOpening
    : objectName superList '{'          { builder.beginObject($1); }
    ;

objectRules
    : %empty
    | objectRules ruleStatement
    ;

superList
    : %empty
    | ':' objectNames
    ;

objectNames
    : objectName                        { builder.addSuperObject($1); }
    | objectNames ',' objectName        { builder.addSuperObject($3); }
    ;

objectName
    : name
    ;

ruleStatement
    : clause '.'                        { builder.finishClause($1, false); }
    | clause '!'                        { builder.finishClause($1, true); }
    | ":-" body '.'                     { builder.finishConstraint($2); }
    | ":~" body '.' weights             { builder.finishWeakConstraint($2, $4); }
    ;

clause
    : head                              { $$ = builder.clause($1, NO_HANDLE); }
    | head ":-"                         { $$ = builder.clause($1, builder.emptyBody()); }
    | head ":-" body                    { $$ = builder.clause($1, $3); }
    | name '(' term '.' '.' term ')'    { $$ = builder.rangeClause($1, false, $3, $6); }
    | '~' name '(' term '.' '.' term ')' { $$ = builder.rangeClause($2, true, $4, $7); }
    | '-' name '(' term '.' '.' term ')' { $$ = builder.rangeClause($2, true, $4, $7); }
    ;

weights
    : %empty                            { $$ = builder.weights(TERM::integer(1000), TERM::integer(1), 1); }
    | '[' ':' level ']'                 { $$ = builder.weights(TERM::integer(1000), $3, 2); }
    | '[' weight ':' ']'                { $$ = builder.weights($2, TERM::integer(1), 3); }
    | '[' weight ':' level ']'          { $$ = builder.weights($2, $4, 4); }
    ;

weight
    : name                              { $$ = builder.weightName($1); }
    | decimal
    ;

level
    : name                              { $$ = builder.levelName($1); }
    | unsigned                          { $$ = builder.levelNumber($1); }
    ;

decimal
    : unsigned                          { $$ = builder.weightNumber($1, NO_HANDLE); }
    | unsigned '.' NUMBER               { $$ = builder.weightNumber($1, $3); }
    ;

unsigned
    : NUMBER                            { $$ = builder.unsignedValue($1); }
    ;

query
    : body '?'                          { builder.finishQuery($1); }
    ;

head
    : atom                              { $$ = builder.head($1); }
    | head disjunctionMark atom         { builder.appendHead($1, $3); $$ = $1; }
    ;

disjunctionMark
    : "v"
    | '|'
    | ';'
    ;

body
    : literal                           { $$ = builder.body($1); }
    | body ',' literal                  { builder.appendBody($1, $3); $$ = $1; }
    ;

literal
    : atom
    | "not" atom                        { $$ = builder.negate($2); }
    | builtin
    | aggregateLiteral
    | "not" aggregateLiteral            { $$ = builder.negate($2); }
    ;

atom
    : name                              { $$ = builder.atom($1, NO_HANDLE, false); }
    | '~' name                          { $$ = builder.atom($2, NO_HANDLE, true); }
    | '-' name                          { $$ = builder.atom($2, NO_HANDLE, true); }
    | name '(' terms ')'                { $$ = builder.atom($1, $3, false); }
    | '~' name '(' terms ')'            { $$ = builder.atom($2, $4, true); }
    | '-' name '(' terms ')'            { $$ = builder.atom($2, $4, true); }
    ;

terms
    : term                              { $$ = builder.termList($1); }
    | terms ',' term                    { builder.appendTerm($1, $3); $$ = $1; }
    ;

/* "=" is "=="; X = Y + Z is +(Y,Z,X). */
builtin
    : comparison '(' term ',' term ')'  { $$ = builder.builtin($1, {$3, $5}); }
    | '=' '(' term ',' term ')'         { $$ = builder.builtin(qor::BUILTIN_EQUAL, {$3, $5}); }
    | term comparison term              { $$ = builder.builtin($2, {$1, $3}); }
    | simpleTerm '=' term               { $$ = builder.builtin(qor::BUILTIN_EQUAL, {$1, $3}); }
    | "#int" '(' term ')'               { $$ = builder.arithmeticBuiltin(qor::BUILTIN_INT, {$3}); }
    | "#succ" '(' term ',' term ')'     { $$ = builder.arithmeticBuiltin(qor::BUILTIN_SUCC, {$3, $5}); }
    | arithmetic '(' term ',' term ',' term ')'
                                        { $$ = builder.arithmeticBuiltin($1, {$3, $5, $7}); }
    | simpleTerm '=' term arithmetic term
                                        { $$ = builder.arithmeticBuiltin($4, {$3, $5, $1}); }
    | "#maxint" '=' term arithmetic term
                                        { $$ = builder.maxintBuiltin($4, $3, $5); }
    ;

/* "t <" and "< t" are exclusive guards; "t =" and "= t" make t both guards;
   ">" and ">=" turn the side round. */
aggregateLiteral
    : term '<' aggregate                { $$ = builder.aggregateLiteral($3, GUARD{$1, false}, std::nullopt); }
    | term "<=" aggregate               { $$ = builder.aggregateLiteral($3, GUARD{$1, true}, std::nullopt); }
    | simpleTerm '=' aggregate          { $$ = builder.aggregateLiteral($3, GUARD{$1, true}, GUARD{$1, true}); }
    | term ">=" aggregate               { $$ = builder.aggregateLiteral($3, std::nullopt, GUARD{$1, true}); }
    | term '>' aggregate                { $$ = builder.aggregateLiteral($3, std::nullopt, GUARD{$1, false}); }
    | aggregate '<' term                { $$ = builder.aggregateLiteral($1, std::nullopt, GUARD{$3, false}); }
    | aggregate "<=" term               { $$ = builder.aggregateLiteral($1, std::nullopt, GUARD{$3, true}); }
    | aggregate '=' term                { $$ = builder.aggregateLiteral($1, GUARD{$3, true}, GUARD{$3, true}); }
    | aggregate ">=" term               { $$ = builder.aggregateLiteral($1, GUARD{$3, true}, std::nullopt); }
    | aggregate '>' term                { $$ = builder.aggregateLiteral($1, GUARD{$3, false}, std::nullopt); }
    | term '<' aggregate '<' term       { $$ = builder.aggregateLiteral($3, GUARD{$1, false}, GUARD{$5, false}); }
    | term '<' aggregate "<=" term      { $$ = builder.aggregateLiteral($3, GUARD{$1, false}, GUARD{$5, true}); }
    | term "<=" aggregate '<' term      { $$ = builder.aggregateLiteral($3, GUARD{$1, true}, GUARD{$5, false}); }
    | term "<=" aggregate "<=" term     { $$ = builder.aggregateLiteral($3, GUARD{$1, true}, GUARD{$5, true}); }
    ;

comparison
    : "=="                              { $$ = qor::BUILTIN_EQUAL; }
    | "!="                              { $$ = qor::BUILTIN_UNEQUAL; }
    | '<'                               { $$ = qor::BUILTIN_LESS; }
    | '>'                               { $$ = qor::BUILTIN_GREATER; }
    | "<="                              { $$ = qor::BUILTIN_LESS_EQUAL; }
    | ">="                              { $$ = qor::BUILTIN_GREATER_EQUAL; }
    ;

arithmetic
    : '+'                               { $$ = qor::BUILTIN_PLUS; }
    | '*'                               { $$ = qor::BUILTIN_TIMES; }
    ;

aggregate
    : aggregateFunction '{' terms ':' body '}'
                                        { $$ = builder.aggregate($1, $3, $5); }
    ;

aggregateFunction
    : "#any"                            { $$ = qor::AGGREGATE_ANY; }
    | "#avg"                            { $$ = qor::AGGREGATE_AVG; }
    | "#count"                          { $$ = qor::AGGREGATE_COUNT; }
    | "#max"                            { $$ = qor::AGGREGATE_MAX; }
    | "#min"                            { $$ = qor::AGGREGATE_MIN; }
    | "#sum"                            { $$ = qor::AGGREGATE_SUM; }
    | "#times"                          { $$ = qor::AGGREGATE_TIMES; }
    ;

term
    : name                              { $$ = builder.nameTerm($1); }
    | number
    | "_"                               { $$ = builder.anonymousVariable(); }
    | "#maxint"                         { $$ = builder.maxintTerm(); }
    | '~' term                          { $$ = builder.negatedTerm($2); }
    | '-' term                          { $$ = builder.negatedTerm($2); }
    ;

simpleTerm
    : name                              { $$ = builder.nameTerm($1); }
    | number
    | "_"                               { $$ = builder.anonymousVariable(); }
    ;

name
    : SYMBOL
    | "v"                               { $$ = builder.keepText("v"); }
    ;

number
    : unsigned                          { $$ = builder.numberTerm($1); }
    ;

constDefinition
    : "#const" name '=' unsigned '.'    { builder.defineConstant($2, $4); }
    | "#const" name '=' name '.'        { builder.defineConstant($2, $4); }
    ;

maxintSetting
    : "#maxint" '=' term                { $$ = $3; }
    ;

importExport
    : "#import" '(' SYMBOL ',' user ',' password ',' select ',' SYMBOL typeConversion ')' '.'
                                        { builder.recordImport($3, $5, $7, $9, $11, $12); }
    | "#export" '(' SYMBOL ',' user ',' password ',' SYMBOL ',' SYMBOL deleteCondition ')' '.'
                                        { builder.recordExport($3, $5, $7, $9, $11, $12); }
    | "#exportQueryResult" '(' SYMBOL ',' user ',' password ',' SYMBOL deleteCondition ')' '.'
                                        { builder.recordExport($3, $5, $7, $9, NO_HANDLE, $10); }
    ;

typeConversion
    : %empty                            { $$ = NO_HANDLE; }
    | ',' SYMBOL ':' typeList           { $$ = builder.typeConversion($2, $4); }
    ;

typeList
    : SYMBOL
    | typeList ',' SYMBOL               { builder.appendType($1, $3); $$ = $1; }
    ;

user
    : SYMBOL                            { builder.unquote($1, "user string"); $$ = $1; }
    ;

password
    : SYMBOL                            { builder.unquote($1, "password string"); $$ = $1; }
    ;

select
    : SYMBOL                            { builder.unquote($1, "select string"); $$ = $1; }
    ;

deleteCondition
    : %empty                            { $$ = NO_HANDLE; }
    | ',' SYMBOL                        { builder.unquote($2, "delete condition"); $$ = $2; }
    ;
