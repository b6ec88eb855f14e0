/* Grammar of the SQL front-end (LALR(1), no error recovery). The actions
   build expression trees for select items and conditions and hand every
   step of the translation to the active SQL_TRANSLATOR: relations, WITH
   scopes, correlations, and the end of each SELECT, which stores its rule.
   Values on the stack are owned pointers; %destructor frees what a syntax
   error leaves on the stack. */

%code requires {
#include "frontends/sql/nodes.hpp"

#include <string>
#include <vector>
}

%code {
#include "frontends/sql/translation.hpp"
#include "driver/report.hpp"

#include <memory>

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

int qorSqllex();

void qorSqlerror(const char* message) {
    // Not counted: the run goes on with what was translated so far.
    qor::reportInputError(message);
}

namespace {

using qor::SSC_Node;
using qor::SSC_Operator;

qor::SQL_TRANSLATOR& translator() {
    return qor::activeSqlTranslator();
}

std::unique_ptr<SSC_Node> own(SSC_Node* node) {
    return std::unique_ptr<SSC_Node>(node);
}

SSC_Node* operation(int code, SSC_Node* left, SSC_Node* right = nullptr) {
    return new SSC_Operator(code, own(left), own(right));
}

// Takes the value out of a stack entry and empties the entry, so that a
// syntax error after a mid-rule action does not free it a second time.
template <typename T> T take(T*& entry) {
    T value = std::move(*entry);
    delete entry;
    entry = nullptr;
    return value;
}

// A comparison other than "=" is not translated: it stands for an empty
// condition, which keeps its operands only to be named in a warning.
SSC_Node* comparison(SSC_Node* left, int code, SSC_Node* right) {
    if (code != qor::SQL_EQUAL) translator().warn("Comparison operators other than = are not supported yet\n");
    return operation(code, left, right);
}

} // namespace
}

%define api.prefix {qorSql}
%define api.token.prefix {SQL_}

%union {
    std::string* text;               /* IDENT, numbers, aliases */
    std::vector<std::string>* names; /* identifier lists */
    qor::SSC_Node* node;             /* expressions, values, conditions */
    int code;                        /* comparison code, sign character */
}

%token <text> IDENT INTNUM FLOATNUM
%token <code> COMPARISON
%token WITH RECURSIVE AS UNION EXCEPT ALL INTERSECT SELECT DISTINCT FROM TABLE WHERE BETWEEN
%token VALUES IN AND OR UNLESS SUCH THAT EXISTS DATALOG_SCHEMA NOT

%type <text> number correlation
%type <names> identList columnList
%type <node> expression factor unary operand columnRef value condition conjunction
%type <node> comparison
%type <code> sign

%destructor { delete $$; } <text> <names> <node>

%%

sqlInput
    : statements
    ;

statements
    : statement ';'
    | statements statement ';'
    ;

statement
    : query                             { translator().nextStatement(); }
    | DATALOG_SCHEMA schemaList
    ;

schemaList
    : IDENT '(' identList ')'           { translator().declareRelation(take($1), take($3)); }
    | IDENT '(' identList ')'           { translator().declareRelation(take($1), take($3)); }
      ',' schemaList
    ;

identList
    : IDENT                             { $$ = new std::vector<std::string>{take($1)}; }
    | identList ',' IDENT               { $$ = $1; $$->push_back(take($3)); }
    ;

query
    : withClause unlessPart body
    | setExpression
    ;

body
    : withQuery
    | term
    | setOperation
    ;

withQuery
    : withClause unlessPart body
    ;

setExpression
    : term
    | setOperation
    ;

setOperation
    : term UNION allOption setTail
    | term EXCEPT allOption setTail
    ;

setTail
    : term
    | term UNION allOption setTail
    | term EXCEPT allOption setTail
    ;

allOption
    : %empty
    | ALL
    ;

term
    : primary
    | term INTERSECT allOption primary
    ;

primary
    : simpleTable
    | '(' setExpression ')'
    ;

simpleTable
    : select
    | VALUES valueList
    | TABLE IDENT                       { delete $2; }
    ;

withClause
    : WITH recursiveOption withList
    ;

recursiveOption
    : %empty
    | RECURSIVE
    ;

withList
    : withElement
    | withList ',' withElement
    ;

withElement
    : IDENT columnList AS '('           { translator().enterScope(take($1), take($2)); }
      query ')'                         { translator().leaveScope(); }
    ;

columnList
    : %empty                            { $$ = new std::vector<std::string>; }
    | '(' identList ')'                 { $$ = $2; }
    ;

select
    : SELECT                            { translator().beginSelect(); }
      quantifier selectList fromPart    { translator().endSelect(); }
    ;

quantifier
    : %empty
    | ALL                               { translator().warn("Warning: ALL: Datalog doesn't support duplicates"); }
    | DISTINCT
    ;

selectList
    : '*'                               { translator().addSelectItem(std::make_unique<qor::SSC_RelSpec>("*", "")); }
    | selectItem
    | selectItem ',' selectList
    ;

selectItem
    : expression alias                  { translator().addSelectItem(own($1)); }
    ;

alias
    : %empty
    | asOption IDENT                    { delete $2; }
    ;

asOption
    : %empty
    | AS
    ;

expression
    : factor
    | expression '+' factor             { $$ = operation(qor::SQL_PLUS, $1, $3); }
    | expression '-' factor             { $$ = operation(qor::SQL_MINUS, $1, $3); }
    ;

factor
    : unary
    | factor '*' unary                  { $$ = operation(qor::SQL_TIMES, $1, $3); }
    | factor '/' unary                  { $$ = operation(qor::SQL_DIVIDE, $1, $3); }
    ;

/* "+" as a sign is dropped. */
unary
    : operand
    | sign operand                      { $$ = $1 == '-' ? operation(qor::SQL_NEGATE, $2) : $2; }
    ;

operand
    : number                            { $$ = new qor::SSC_Constant(take($1)); }
    | columnRef
    ;

fromPart
    : FROM fromList whereOption
    ;

fromList
    : fromItem
    | fromItem ',' fromList
    ;

fromItem
    : IDENT correlation                 {
                                            std::string relation = take($1);
                                            std::string name = $2 ? take($2) : relation;
                                            translator().registerCorrelation(relation, name);
                                        }
    | '(' query ')' correlation         { delete $4; }
    | TABLE '(' query ')' correlation   { delete $5; }
    ;

correlation
    : %empty                            { $$ = nullptr; }
    | asOption IDENT columnAliases      { $$ = $2; }
    ;

columnAliases
    : %empty
    | '(' identList ')'                 { delete $2; }
    ;

whereOption
    : %empty
    | WHERE condition                   { translator().setCondition(own($2)); }
    ;

condition
    : conjunction
    | condition OR conjunction          { $$ = operation(qor::SQL_OR, $1, $3); }
    ;

conjunction
    : comparison
    | conjunction AND comparison        { $$ = operation(qor::SQL_AND, $1, $3); }
    ;

comparison
    : value COMPARISON value            { $$ = comparison($1, $2, $3); }
    | NOT value COMPARISON value        { $$ = operation(qor::SQL_NOT, comparison($2, $3, $4)); }
    ;

/* A signed number keeps its sign in its text; "+" is dropped. */
value
    : number                            { $$ = new qor::SSC_Constant(take($1)); }
    | sign number                       {
                                            std::string text = take($2);
                                            $$ = new qor::SSC_Constant($1 == '-' ? "-" + text : text);
                                        }
    | columnRef
    ;

number
    : INTNUM
    | FLOATNUM
    ;

sign
    : '+'                               { $$ = '+'; }
    | '-'                               { $$ = '-'; }
    ;

columnRef
    : IDENT                             { $$ = new qor::SSC_RelSpec("", take($1)); }
    | IDENT '.' IDENT                   { $$ = new qor::SSC_RelSpec(take($1), take($3)); }
    ;

/* VALUES lists produce no rule. */
valueList
    : value                             { delete $1; }
    | valueList ',' value               { delete $3; }
    ;

unlessPart
    : %empty
    | UNLESS existsList
    | UNLESS existsList SUCH THAT suchList
    ;

existsList
    : '(' EXISTS select ')'
    | '(' EXISTS select ')' OR existsList
    ;

suchList
    : '(' EXISTS select ')'
    | '(' NOT EXISTS select ')'
    | '(' EXISTS select ')' AND suchList
    | '(' NOT EXISTS select ')' AND suchList
    ;

%%
