/*
 * Exercises the block layer of the compiler's intermediate representation: the linked instruction
 * list, blocks bounded by two markers, and the groups of blocks that loops and ifs are made of.
 * The tests share the IrTest fixture, which supplies the memory and a program that already has its
 * entry and exit blocks. CreateLoop, CreateIf and CreateBlock return blocks that are not yet in
 * program->blocks, so the structure tests end by inserting theirs before the exit block. The
 * out-of-memory test destroys its blocks by hand instead.
 */
#include "tests/opengl/lwp/compiler/ir_fixture.h"

namespace zrv::gl {
namespace {

using Blocks = IrTest;

TEST_F(Blocks, ANewBlockHoldsItsTwoMarkers) {
  IrBlock* block = Block();
  EXPECT_EQ(block->instructions.ListCount(), 2u);
  // ListIsEmpty is false even for a block without real instructions, because the markers are list
  // members; an emptiness test on a block has to allow for these two entries.
  EXPECT_FALSE(block->instructions.ListIsEmpty());
  EXPECT_TRUE(block->instructions.ListBegin().Deref()->IsEntryMarker());
  EXPECT_TRUE(block->instructions.ListReverseBegin().Deref()->IsExitMarker());
  EXPECT_EQ(block->entryMarker.block, block);
  EXPECT_EQ(block->number, 2u) << "after the entry and exit blocks";
  EXPECT_EQ(block->numberCopy, 2u);
  // Creation assigns number and numberCopy at once but leaves the depth-first number at
  // kUnnumbered.
  EXPECT_EQ(block->depthFirstNumber, kUnnumbered);
  EXPECT_EQ(block->kind, IrBlockKind::kSimple);
  EXPECT_EQ(program->entry->kind, IrBlockKind::kEntry);
  EXPECT_EQ(program->exit->kind, IrBlockKind::kExit);
  EXPECT_EQ(block->FollowingBlock(), nullptr);
  EXPECT_FALSE(block->HasSuccessors());
  EXPECT_TRUE(block->OtherBlockNumber(program->exit));
  EXPECT_TRUE(block->SameBlockNumber(block));
}

TEST_F(Blocks, ListOperationsKeepTheOrder) {
  IrList<IrInstruction> list;
  EXPECT_TRUE(list.ListIsEmpty());
  EXPECT_EQ(list.ListBegin(), list.ListEnd());
  auto make = [&] { return CreateInstruction(Mem(), program->counters, ADD_V); };
  IrInstruction* b = make();
  IrInstruction* d = make();
  list.ListAppend(b);
  list.ListAppend(d);
  IrInstruction* a = make();
  list.ListPrepend(a);
  IrInstruction* c = make();
  // The inner call runs first: a b d becomes a b x d, and it returns the position of the unnamed
  // x. Inserting c before that position gives a b c x d. Both calls return the position of the new
  // element, which is what lets them nest.
  auto atC = list.ListInsertBefore(list.ListInsertAfter(b, make()), c);
  EXPECT_EQ(atC.Deref(), c);
  // a b c x d
  std::vector<IrInstruction*> order;
  for (IrInstruction* instruction : list) order.push_back(instruction);
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(order[0], a);
  EXPECT_EQ(order[1], b);
  EXPECT_EQ(order[2], c);
  EXPECT_EQ(order[4], d);
  // ListReverseBegin stands on the last element, d, and decrementing it moves towards the front,
  // to x at index 3. It does not behave like a std::reverse_iterator, where an increment would do
  // that.
  auto back = list.ListReverseBegin();
  --back;
  EXPECT_EQ(back.Deref(), order[3]);
  // Erasing returns the position after the removed element and clears c's links, but does not free
  // c. That is why c is deleted separately below, while ListDestroyAll frees the four that remain.
  auto next = list.ListErase(atC);
  EXPECT_EQ(next.Deref(), order[3]);
  EXPECT_EQ(c->prev, nullptr);
  EXPECT_EQ(list.ListCount(), 4u);
  Mem().Delete(c);
  list.ListDestroyAll(Mem());
  EXPECT_TRUE(list.ListIsEmpty());
}

TEST_F(Blocks, InstructionsGoBetweenTheMarkers) {
  IrBlock* block = Block();
  IrInstruction* middle = CreateInstruction(Mem(), program->counters, ADD_V);
  IrInstruction* first = CreateInstruction(Mem(), program->counters, MUL_V);
  IrInstruction* last = CreateInstruction(Mem(), program->counters, MAX_V);
  IrInstruction* before = CreateInstruction(Mem(), program->counters, MOV_V);
  BlockAppend(block, middle);
  BlockInsertFirst(block, first);
  BlockAppend(block, last);
  // The list grows as middle; first middle; first middle last; first before middle last. Both ends
  // stay inside the markers, which Instructions leaves out of its result.
  BlockInsertBefore(block, middle, before);
  EXPECT_EQ(Instructions(block), (std::vector<IrInstruction*>{first, before, middle, last}));
  for (IrInstruction* instruction : {first, before, middle, last}) EXPECT_EQ(instruction->block, block);

  for (int i = 0; i < 3; ++i) {
    program->entry->AppendEntryInstruction(CreateLoadConst(Mem(), program->counters, Reg(kFileC, i)));
  }
  // Inserting at the front puts the ADD_V ahead of the three loads, so the load of constant i is
  // found at index i + 1.
  BlockInsertFirst(program->entry, CreateInstruction(Mem(), program->counters, ADD_V));
  std::vector<IrInstruction*> entries = Instructions(program->entry);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0]->opcode, ADD_V);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(entries[i + 1]->registerNumber[0], i) << "in call order";
  // Unlike ListErase, this both removes the instruction from its block and frees it, so middle
  // must not be used afterwards.
  middle->UnlinkAndDestroy(Mem());
  EXPECT_EQ(Instructions(block), (std::vector<IrInstruction*>{first, before, last}));
}

TEST_F(Blocks, ALoopIsAHeaderAFooterAndAPostLoopFooter) {
  // The second argument becomes the counter register number and the third the enclosing loop, null
  // for an outermost one.
  IrBlock* outer = CreateLoop(*program, 3, nullptr);
  IrBlock* header = CreateLoop(*program, 4, outer);
  ASSERT_NE(header, nullptr);
  IrBlock* footer = header->loopFooter;
  IrBlock* post = header->postLoopFooter;
  EXPECT_EQ(header->parentLoop, outer);
  EXPECT_EQ(header->counterRegisterNumber, 4);
  EXPECT_EQ(footer->header, header);
  EXPECT_EQ(post->header, header);
  EXPECT_EQ(header->kind, IrBlockKind::kLoopHeader);
  EXPECT_EQ(footer->kind, IrBlockKind::kLoopFooter);
  EXPECT_EQ(post->kind, IrBlockKind::kPostLoopFooter);
  EXPECT_TRUE(header->IsLoopHeader());
  EXPECT_TRUE(footer->IsLoopFooter());
  // A new loop already has its edges: header to post-loop footer, and footer to both header and
  // post-loop footer. The footer's edge back to the header is the header's only predecessor until
  // code before the loop is connected.
  EXPECT_EQ(header->successors.count, 1u);
  EXPECT_EQ(header->successors[0], post);
  EXPECT_EQ(header->predecessors.count, 1u);
  EXPECT_EQ(header->predecessors[0], footer);
  EXPECT_EQ(footer->successors.count, 2u);
  EXPECT_EQ(footer->successors[0], header);
  EXPECT_EQ(footer->successors[1], post);
  ASSERT_EQ(post->predecessors.count, 2u);
  EXPECT_EQ(post->predecessors[0], footer);
  EXPECT_EQ(post->predecessors[1], header);
  // The index is the position in the predecessor list, so it depends on the order in which edges
  // were added: footer 0, header 1. A block that is not a predecessor gives -1.
  EXPECT_EQ(PredecessorIndex(post, header), 1);
  EXPECT_EQ(PredecessorIndex(post, post), -1);
  EXPECT_EQ(header->FollowingBlock(), post) << "before any body block exists";
  for (IrBlock* loop : {outer, header}) {
    IrBlock* blocks[] = {loop, loop->loopFooter, loop->postLoopFooter};
    for (IrBlock* block : blocks) program->blocks.ListInsertBefore(program->exit, block);
  }
}

TEST_F(Blocks, AnIfComparesInItsHeaderAndEndsItsBranches) {
  IrBlock* header = CreateIf(*program, 2, 5, kFileC, 1, kFileR, nullptr);
  ASSERT_NE(header, nullptr);
  IrBlock* footer = header->ifFooter;
  EXPECT_EQ(header->kind, IrBlockKind::kIfHeader);
  EXPECT_EQ(footer->kind, IrBlockKind::kIfFooter);
  EXPECT_EQ(footer->header, header);
  EXPECT_EQ(header->FollowingBlock(), footer);
  std::vector<IrInstruction*> condition = Instructions(header);
  ASSERT_EQ(condition.size(), 1u);
  EXPECT_EQ(condition[0], header->condition);
  EXPECT_EQ(condition[0]->opcode, IR_CMP);
  // Operand slots 1 and 2 hold the two values compared: register 5 of kFileC, then register 1 of
  // kFileR.
  EXPECT_EQ(condition[0]->registerNumber[1], 5);
  EXPECT_EQ(condition[0]->registerFile[1], kFileC);
  EXPECT_EQ(condition[0]->registerFile[2], kFileR);
  EXPECT_EQ(condition[0]->SourceCount(), 2u);
  EXPECT_TRUE(condition[0]->IsPseudo());
  EXPECT_EQ(header->relationalOperator, 2u);
  // The two missing branches are reported differently: no then part gives null, no else part gives
  // the if header itself. A null check therefore cannot detect a missing else.
  EXPECT_EQ(ThenEnd(header), nullptr);
  EXPECT_EQ(ElseEnd(header), header) << "without an else part";

  IrBlock* then1 = CreateBlock(*program);
  IrBlock* then2 = CreateBlock(*program);
  IrBlock* loop = CreateLoop(*program, 0, nullptr);
  IrBlock* otherwise = CreateBlock(*program);
  header->thenStart = then1;
  header->elseStart = otherwise;
  // The then part is then1, the loop, then2. To reach its end, ThenEnd has to get past the loop
  // and go on from the post-loop footer, not stop at the loop header.
  Edge(then1, loop);
  Edge(loop->postLoopFooter, then2);
  EXPECT_EQ(ThenEnd(header), then2) << "through the loop";
  EXPECT_EQ(ElseEnd(header), otherwise);
  // Marking an if header has no effect, while the same call on the plain block then1 sticks.
  header->MarkEndsInBreak();
  then1->MarkEndsInBreak();
  then2->MarkEndsInContinue();
  EXPECT_FALSE(header->EndsInBreak());
  EXPECT_TRUE(then1->EndsInBreak());
  EXPECT_TRUE(then2->EndsInContinue());
  IrBlock* brk = CreateBreak(*program, loop->postLoopFooter);
  IrBlock* cont = CreateContinue(*program, loop->loopFooter);
  EXPECT_TRUE(brk->IsBreak());
  EXPECT_EQ(brk->target, loop->postLoopFooter);
  EXPECT_TRUE(cont->IsContinue());
  EXPECT_EQ(cont->kind, IrBlockKind::kContinue);
  EXPECT_EQ(brk->kind, IrBlockKind::kBreak);
  IrBlock* all[] = {header, then1, loop, loop->loopFooter, loop->postLoopFooter, then2, otherwise, footer, brk, cont};
  for (IrBlock* block : all) program->blocks.ListInsertBefore(program->exit, block);
}

TEST_F(Blocks, FirstUnnumberedSuccessorSkipsVisitedBlocks) {
  IrBlock* a = Block();
  IrBlock* b = Block();
  IrBlock* c = Block();
  Edge(a, b);
  Edge(a, c);
  // Successors are tried in the order their edges were added, and the visited flag alone decides
  // which are skipped; null means none is left.
  EXPECT_EQ(FirstUnnumberedSuccessor(a), b);
  b->visited = 1;
  EXPECT_EQ(FirstUnnumberedSuccessor(a), c);
  c->visited = 1;
  EXPECT_EQ(FirstUnnumberedSuccessor(a), nullptr);
}

TEST_F(Blocks, RunningOutOfMemoryLeavesNothingBehind) {
  for (int budget = 0; budget < 12; ++budget) {
    // Each round allows a different number of allocations, so the failure moves through the steps
    // of CreateLoop. A null result must already have released whatever was built. The limit is
    // lifted before the finished blocks are destroyed.
    memory.failAfter = budget;
    IrBlock* loop = CreateLoop(*program, 0, nullptr);
    memory.failAfter = -1;
    if (loop == nullptr) continue;
    for (IrBlock* block : {loop, loop->loopFooter, loop->postLoopFooter}) DestroyBlock(Mem(), block);
  }
  SUCCEED() << "the fixture checks that every allocation came back";
}

}  // namespace
}  // namespace zrv::gl
