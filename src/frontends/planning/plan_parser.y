/* Grammar of ".plan" files. The actions hand complete literals and
   statements to PLAN_BUILDER, which checks and stores them in the action
   description; values are owned by the parse stack (variants), so error
   recovery frees what it throws away. After a syntax error the parser
   skips to the end of the broken statement or declaration. */

%require "3.2"
%language "c++"
%define api.namespace {qor::planning}
%define api.parser.class {PLAN_PARSER}
%define api.value.type variant
%define api.token.constructor
%define api.token.prefix {PLAN_}
%define parse.error simple

%code requires {
#include "frontends/planning/action_description.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qor::planning {

// The if-part and after-part of a statement; a part is present when its
// keyword was written.
struct CONDITIONS {
    std::vector<PLAN_LITERAL> ifPart;
    std::vector<PLAN_LITERAL> afterPart;
    bool hasAfter = false;
};

} // namespace qor::planning
}

%code {
#include "driver/report.hpp"
#include "frontends/planning/plan_builder.hpp"

qor::planning::PLAN_PARSER::symbol_type qorPlanlex();
#define yylex qorPlanlex

namespace {

qor::planning::PLAN_BUILDER& builder = qor::planning::planBuilder;

} // namespace

void qor::planning::PLAN_PARSER::error(const std::string& message) {
    qor::reportParserError(message);
}
}

%token END 0
%token <std::string> SYMBOL NUMBER
%token LEX_ERROR
%token COMMA "," DOT "." COLON ":" PLUS "+" TIMES "*" ASSIGN "=" BAR "|" QUESTION "?"
%token ANONYMOUS "_" LPAREN "(" RPAREN ")"
%token EQUAL "==" UNEQUAL "!=" LESS "<" GREATER ">" LESS_EQUAL "<=" GREATER_EQUAL ">="
%token INT "#int" SUCC "#succ" MAXINT "#maxint" MINUS "-" NOT "not"
%token CAUSED "caused" IF "if" AFTER "after" ACTIONS "actions" FLUENTS "fluents"
%token NONEXECUTABLE "nonexecutable" EXECUTABLE "executable" FORBIDDEN "forbidden"
%token INERTIAL "inertial" DEFAULT "default" ALWAYS "always" REQUIRES "requires"
%token COSTS "costs" WHERE "where" NOCONCURRENCY "noConcurrency" SECUREPLAN "securePlan"
%token INITIALLY "initially" TOTAL "total" GOAL "goal" TIME "time" FALSE "false"

%type <PLAN_LITERAL> literal bodyLiteral builtin
%type <std::vector<PLAN_LITERAL>> literals requiresPart wherePart
%type <std::optional<PLAN_LITERAL>> causedHead
%type <CONDITIONS> conditions
%type <std::string> term numberTerm costTerm compareOp arithOp
%type <std::vector<std::string>> terms
%type <std::pair<std::string, std::string>> costSpec

%%

program
    : sections
    | error
    ;

sections
    : %empty
    | sections declarationSection
    | sections statementSection
    ;

declarationSection
    : actionsHeader declarations
    | fluentsHeader declarations
    ;

actionsHeader
    : "actions" ":"                     { builder.declarationMode(true); }
    ;

fluentsHeader
    : "fluents" ":"                     { builder.declarationMode(false); }
    ;

declarations
    : declaration
    | error "."
    | declarations declaration
    | declarations error "."
    ;

declaration
    : literal requiresPart "."          { builder.declare(std::move($1), std::move($2), std::nullopt, {}); }
    | literal requiresPart "costs" costSpec wherePart "."
                                        { builder.declare(std::move($1), std::move($2), std::move($4), std::move($5)); }
    ;

requiresPart
    : %empty                            { }
    | "requires" literals               { $$ = std::move($2); }
    ;

wherePart
    : %empty                            { }
    | "where" literals                  { $$ = std::move($2); }
    ;

costSpec
    : costTerm                          { $$ = {std::move($1), "1"}; }
    | costTerm ":" costTerm             { builder.costLevelUsed(); $$ = {std::move($1), std::move($3)}; }
    ;

costTerm
    : "time"                            { $$ = builder.timeCost(); }
    | numberTerm
    | SYMBOL                            { $$ = builder.costName(std::move($1)); }
    ;

statementSection
    : initiallyHeader statements
    | alwaysHeader statements
    | "goal" ":" goalQuery
    ;

initiallyHeader
    : "initially" ":"                   { builder.initialSection(true); }
    ;

alwaysHeader
    : "always" ":"                      { builder.initialSection(false); }
    ;

statements
    : statement "."
    | error "."
    | statements statement "."
    | statements error "."
    ;

causedHead
    : literal                           { $$ = std::move($1); }
    | "false"                           { }
    ;

conditions
    : %empty                            { }
    | "if" literals                     { $$.ifPart = std::move($2); }
    | "after" literals                  { $$.afterPart = std::move($2); $$.hasAfter = true; }
    | "if" literals "after" literals    { $$.ifPart = std::move($2); $$.afterPart = std::move($4); $$.hasAfter = true; }
    ;

statement
    : "caused" causedHead conditions    { builder.caused(std::move($2), std::move($3)); }
    | literal                           { builder.caused(std::move($1), {}); }
    | "nonexecutable" literals conditions
                                        { builder.nonexecutable(std::move($2), std::move($3)); }
    | "forbidden" literals              { builder.forbidden(std::move($2), {}); }
    | "forbidden" literals "after" literals
                                        { builder.forbidden(std::move($2), std::move($4)); }
    | "executable" literal conditions   { builder.executable(std::move($2), std::move($3)); }
    | "inertial" literals conditions    { builder.inertial(std::move($2), std::move($3)); }
    | "total" literal conditions        { builder.total(std::move($2), std::move($3)); }
    | "default" literals                { builder.defaults(std::move($2)); }
    | "noConcurrency"                   { builder.noConcurrency(); }
    | "securePlan"                      { builder.securePlan(); }
    ;

numberTerm
    : NUMBER                            { $$ = builder.number($1); }
    | "#maxint"                         { $$ = builder.maxint(); }
    ;

literals
    : %empty                            { }
    | bodyLiteral                       { $$.push_back(std::move($1)); }
    | literals "," bodyLiteral          { $$ = std::move($1); $$.push_back(std::move($3)); }
    ;

bodyLiteral
    : literal
    | "not" literal                     { $$ = builder.negate(std::move($2)); }
    | builtin
    ;

goalQuery
    : literals "?" "(" NUMBER ")"       { builder.goal(std::move($1), builder.planLength($4)); }
    | literals "?"                      { builder.goal(std::move($1), -1); }
    ;

literal
    : SYMBOL                            { $$.name = std::move($1); }
    | "-" SYMBOL                        { $$.name = std::move($2); $$.stronglyNegated = true; }
    | SYMBOL "(" terms ")"              { $$.name = std::move($1); $$.arguments = std::move($3); }
    | "-" SYMBOL "(" terms ")"          { $$.name = std::move($2); $$.arguments = std::move($4); $$.stronglyNegated = true; }
    ;

/* Kept in prefix form: X = Y + Z is +(Y,Z,X). */
builtin
    : "#int" "(" term ")"               { $$ = builder.builtin("#int", {std::move($3)}); }
    | "#succ" "(" term "," term ")"     { $$ = builder.builtin("#succ", {std::move($3), std::move($5)}); }
    | compareOp "(" term "," term ")"   { $$ = builder.builtin($1, {std::move($3), std::move($5)}); }
    | term compareOp term               { $$ = builder.builtin($2, {std::move($1), std::move($3)}); }
    | arithOp "(" term "," term "," term ")"
                                        { $$ = builder.builtin($1, {std::move($3), std::move($5), std::move($7)}); }
    | term "=" term arithOp term        { $$ = builder.builtin($4, {std::move($3), std::move($5), std::move($1)}); }
    ;

terms
    : term                              { $$.push_back(std::move($1)); }
    | terms "," term                    { $$ = std::move($1); $$.push_back(std::move($3)); }
    ;

compareOp
    : "=="                              { $$ = "=="; }
    | "!="                              { $$ = "!="; }
    | "<"                               { $$ = "<"; }
    | ">"                               { $$ = ">"; }
    | "<="                              { $$ = "<="; }
    | ">="                              { $$ = ">="; }
    ;

arithOp
    : "+"                               { $$ = "+"; }
    | "*"                               { $$ = "*"; }
    ;

term
    : SYMBOL
    | numberTerm
    | "_"                               { $$ = "_"; }
    | "time"                            { $$ = builder.timeTerm(); }
    ;
